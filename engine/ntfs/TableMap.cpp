#include "TableMap.h"

#include <algorithm>

#include "DataRunList.h"
#include "NtfsAttribute.h"
#include "RecordHeader.h"
#include "TextHelpers.h"
#include "VolumeDevice.h"
#include "platform/Platform.h"

uint64_t TablePlaceOf(const TableRuns& runs, uint64_t number, const CNtfsBootSector& g) {
    if (number > (~uint64_t(0) >> 1) >> g.recordShift) return kNoTablePlace;
    const uint64_t from = number << g.recordShift;
    auto run = std::upper_bound(runs.begin(), runs.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    if (run == runs.end() || !run->readable || run->contradicted || from < run->streamByte) return kNoTablePlace;
    return run->volumeByte + (from - run->streamByte);
}

namespace {
template <typename Counts>
uint64_t RecordsMapped(const TableRuns& runs, const CNtfsBootSector& g, Counts counts) {
    uint64_t bytes = 0;
    for (const TableRun& r : runs)
        if (r.readable && !r.contradicted && counts(r)) bytes += r.bytes;
    return bytes >> g.recordShift;
}
}  // namespace

uint64_t TableReach(const TableRuns& runs, const CNtfsBootSector& g) {
    return RecordsMapped(runs, g, [](const TableRun&) { return true; });
}

uint64_t ProvenReach(const TableRuns& runs, const CNtfsBootSector& g) {
    return RecordsMapped(runs, g, [](const TableRun& r) { return r.proven; });
}

TableRuns TableRunsOf(CNtfsAttribute* attribute, const CNtfsBootSector& g) {
    TableRuns runs;
    // Clusters whose bytes count in 64 bits (with room for a record past them).
    const uint64_t most = (~uint64_t(0) >> 1) >> g.clusterShift;
    uint64_t vcn = attribute->startingVcn;
    for (const DataRun* run = attribute->runs.FirstDataRun(); run; run = attribute->runs.NextDataRun()) {
        if (vcn > most || run->length > most - vcn || run->lcn > most) break;
        const bool readable = !run->sparse && CDataRunList::InsideVolume(*run, g);
        runs.push_back({vcn << g.clusterShift, run->length << g.clusterShift, run->lcn << g.clusterShift, readable});
        vcn += run->length;
    }
    return runs;
}

bool CTableMapProof::NumberAt(uint64_t at, uint32_t* number) {
    uint8_t header[512];
    uint32_t got = 0;
    if (!m_volume.ReadVolume(at, header, sizeof header, &got) || got != sizeof header) return false;
    if (!ntfsbytes::NamesRecordNumber(header)) return false;
    *number = ntfsbytes::RecordNumber(header);
    return true;
}

bool CTableMapProof::NamesElsewhere(const TableRuns& runs, uint64_t records, uint32_t named, uint64_t at) {
    if (records && named >= records) return true;
    const uint64_t place = TablePlaceOf(runs, named, m_g);
    uint32_t there = 0;
    if (place == kNoTablePlace || place == at || !NumberAt(place, &there)) return false;
    if (there == named) return true;
    // Only the table's first record is record 0: another FILE record that
    // names 0 is a reserved record mkntfs formats and no file uses (16-23, and
    // 27-63 where it formats them), its number its place. In a run its
    // records bear out, that place is record `named`'s, and the record at
    // `at` is not `named`.
    if (there != 0 || place == TablePlaceOf(runs, 0, m_g)) return false;
    const uint64_t from = uint64_t(named) << m_g.recordShift;
    auto run = std::upper_bound(runs.begin(), runs.end(), from,
                                [](uint64_t f, const TableRun& r) { return f < r.streamByte + r.bytes; });
    return run != runs.end() && run->proven && from - run->streamByte + m_g.recordSize <= run->bytes;
}

void CTableMapProof::Prove(TableRuns* runs, uint64_t records) {
    const CNtfsBootSector& g = m_g;
    const uint64_t volumeBytes = g.totalClusters > (~uint64_t(0) >> 1) >> g.clusterShift
                                     ? ~uint64_t(0) >> 1
                                     : g.totalClusters << g.clusterShift;
    for (TableRun& r : *runs) {
        if (!r.readable) continue;
        // The first record that begins in the run, and how many begin in it.
        const uint64_t first = (r.streamByte + g.recordMask) >> g.recordShift;
        if (first > (~uint64_t(0) >> 1) >> g.recordShift) break;
        const uint64_t inRun = (first << g.recordShift) - r.streamByte;
        if (inRun >= r.bytes) continue;
        const uint64_t count = (r.bytes - inRun + g.recordMask) >> g.recordShift;
        uint32_t named = 0;
        if (!NumberAt(r.volumeByte + inRun, &named)) continue;
        if (named == uint32_t(first)) {
            r.proven = true;
            continue;
        }
        // The first record, the next, and records spread to the run's last.
        const uint64_t samples[] = {0, 1, count / 4, count / 2, count - count / 4, count - 1};
        int agree = 0, against = 0;
        uint64_t witness = 0;
        int64_t off = 0;
        for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) {
            const uint64_t k = samples[i];
            if (k >= count || (i > 0 && k <= samples[i - 1])) continue;
            const uint64_t at = r.volumeByte + inRun + (k << g.recordShift);
            uint32_t number = 0;
            if (!NumberAt(at, &number)) continue;
            if (number == uint32_t(first + k)) {
                ++agree;
            } else if (!NamesElsewhere(*runs, records, number, at) && against++ == 0) {
                witness = k;
                off = int32_t(number - uint32_t(first + k));
            }
        }
        if (agree > against) {
            r.proven = true;
            continue;
        }
        if (against == 0) continue;
        // Read `off` records off: where the run lies if only its place is wrong.
        const uint64_t shift = uint64_t(off < 0 ? -off : off) << g.recordShift;
        const bool fits = off > 0 ? shift <= r.volumeByte
                                  : r.bytes <= volumeBytes && r.volumeByte + shift <= volumeBytes - r.bytes;
        const uint64_t moved = off > 0 ? r.volumeByte - shift : r.volumeByte + shift;
        uint32_t there = 0;
        if (fits && !(moved & g.clusterMask) && NumberAt(moved + inRun + (witness << g.recordShift), &there) &&
            there == uint32_t(first + witness)) {
            platform::DebugLine(FormatStringA("[Warning]:A run of the master file table's map lies %lld "
                                              "record(s) off; its records say where.\n",
                                              static_cast<long long>(off))
                                    .c_str());
            r.volumeByte = moved;
            r.proven = true;
            // The bytes the move brings into the run (past its end when it
            // moves on, before its start when it moves back) are not borne
            // out by the record read: they may be another run's, or no
            // run's, when the map is off because a run before it is too
            // long.
            if (shift < r.bytes) {
                r.unprovenHead = off > 0 ? shift : 0;
                r.unprovenTail = off < 0 ? shift : 0;
            }
            continue;
        }
        r.contradicted = true;
    }
    // Those bytes become runs of their own that no record proves.
    TableRuns split;
    for (const TableRun& r : *runs) {
        if (!r.unprovenHead && !r.unprovenTail) {
            split.push_back(r);
            continue;
        }
        TableRun head = r, body = r, tail = r;
        head.bytes = r.unprovenHead;
        tail.bytes = r.unprovenTail;
        body.streamByte += head.bytes;
        body.volumeByte += head.bytes;
        body.bytes -= head.bytes + tail.bytes;
        tail.streamByte = body.streamByte + body.bytes;
        tail.volumeByte = body.volumeByte + body.bytes;
        head.proven = tail.proven = false;
        head.unprovenHead = head.unprovenTail = body.unprovenHead = body.unprovenTail = tail.unprovenHead =
            tail.unprovenTail = 0;
        for (const TableRun* piece : {&head, &body, &tail})
            if (piece->bytes) split.push_back(*piece);
    }
    runs->swap(split);
}

TableRuns CTableMapProof::ProvenRunsOf(CNtfsAttribute* data) {
    TableRuns runs = TableRunsOf(data, m_g);
    Prove(&runs, data->realSize >> m_g.recordShift);
    return runs;
}

int CTableMapProof::Bearing(const TableRuns& runs, const TableRuns& other) {
    const CNtfsBootSector& g = m_g;
    // The records where runs begin: where two maps part, one of them is
    // wrong from there on.
    std::vector<uint64_t> numbers;
    for (const TableRuns* list : {&runs, &other})
        for (const TableRun& r : *list)
            if (r.streamByte <= (~uint64_t(0) >> 1)) numbers.push_back((r.streamByte + g.recordMask) >> g.recordShift);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // A few records tell: each costs a record's header read (two where the
    // place of `runs` holds no FILE record).
    constexpr int kMostChecks = 8;
    int score = 0, checked = 0;
    for (uint64_t n : numbers) {
        if (checked == kMostChecks || n > (~uint64_t(0) >> 1) >> g.recordShift) break;
        const uint64_t at = TablePlaceOf(runs, n, g), theirs = TablePlaceOf(other, n, g);
        if (at == theirs) continue;
        ++checked;
        uint32_t named = 0;
        if (at != kNoTablePlace && NumberAt(at, &named)) {
            score += named == uint32_t(n) ? 1 : -1;
            continue;
        }
        // No record names n where `runs` put it: against them only where
        // the other map finds record n.
        if (theirs != kNoTablePlace && NumberAt(theirs, &named) && named == uint32_t(n)) --score;
    }
    return score;
}

bool SameRuns(const TableRuns& a, const TableRuns& b) {
    auto sameRun = [](const TableRun& x, const TableRun& y) {
        return x.streamByte == y.streamByte && x.bytes == y.bytes && x.volumeByte == y.volumeByte &&
               x.readable == y.readable && x.contradicted == y.contradicted;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameRun);
}

bool CTableMapProof::ProvesBetter(CNtfsAttribute* copy, CNtfsAttribute* own) {
    const auto same = SameRuns;
    // Copies alike (as on every sound volume) cost no read.
    const TableRuns theirsAsWritten = TableRunsOf(copy, m_g), oursAsWritten = TableRunsOf(own, m_g);
    if (same(theirsAsWritten, oursAsWritten)) return false;
    const TableRuns theirs = ProvenRunsOf(copy), ours = ProvenRunsOf(own);
    // Alike once proven: the copy whose runs stand as written (the table's
    // row and data are read through them).
    if (same(theirs, ours)) return same(theirs, theirsAsWritten) && !same(ours, oursAsWritten);
    // Never fewer records than record 0's proven runs reach.
    return TableReach(theirs, m_g) >= TableReach(ours, m_g) && Bearing(theirs, ours) > Bearing(ours, theirs);
}
