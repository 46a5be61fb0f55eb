#include "DataRunList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Lznt1.h"
#include "NtfsBootSector.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"

namespace {

constexpr uint32_t kZeroChunk = 0x80000;  // zeros are handed on in pieces of 512 KiB
constexpr uint32_t kSector = 512;         // raw volumes are read in whole sectors

// length clusters in bytes; false when that does not fit 64 bits.
bool RunBytes(uint64_t length, uint32_t clusterShift, uint64_t* bytes) {
    if (clusterShift && length >> (64 - clusterShift)) return false;
    *bytes = length << clusterShift;
    return true;
}

}  // namespace

bool CDataRunList::SendZeros(uint64_t length, DataChunkCallback callback, void* context) {
    static const std::vector<uint8_t> zeros(kZeroChunk, 0);
    while (length > 0) {
        const uint32_t piece = length < kZeroChunk ? uint32_t(length) : kZeroChunk;
        if (!callback(zeros.data(), piece, context)) {
            g_bStopRecovery = 1;
            return false;
        }
        length -= piece;
    }
    return true;
}

namespace {

bool Send(const uint8_t* data, uint64_t length, DataChunkCallback callback, void* context) {
    while (length > 0) {
        const uint32_t piece = length < kZeroChunk ? uint32_t(length) : kZeroChunk;
        if (!callback(data, piece, context)) {
            g_bStopRecovery = 1;
            return false;
        }
        data += piece;
        length -= piece;
    }
    return true;
}

// [offset, offset + n) of the volume into destination: whole sectors, as raw
// volumes are read, in pieces of at most 512 KiB, and a last partial sector
// through a sector of its own. False on a failed or short read.
bool ReadInto(CNtfsVolume* volume, uint64_t offset, uint8_t* destination, uint64_t n) {
    const uint64_t whole = n & ~uint64_t(kSector - 1);
    for (uint64_t done = 0; done < whole;) {
        const uint32_t piece = uint32_t(std::min<uint64_t>(whole - done, kZeroChunk));
        uint32_t got = 0;
        if (!volume->ReadVolume(offset + done, destination + done, piece, &got) || got != piece) return false;
        done += piece;
    }
    if (whole == n) return true;
    uint8_t sector[kSector];
    const uint32_t tail = uint32_t(n - whole);
    uint32_t got = 0;
    if (!volume->ReadVolume(offset + whole, sector, kSector, &got) || got < tail) return false;
    std::memcpy(destination + whole, sector, tail);
    return true;
}

}  // namespace

bool CDataRunList::InsideVolume(const DataRun& run, const CNtfsBootSector& g) {
    if (run.sparse) return true;
    return run.length <= g.totalClusters && run.lcn <= g.totalClusters - run.length;
}

bool CDataRunList::Decode(CByteBuffer* buffer) {
    uint64_t previousLcn = 0;
    for (;;) {
        const uint8_t header = buffer->ReadU8();
        if (header == 0) return true;
        const uint32_t offsetSize = header >> 4, lengthSize = header & 0x0F;
        if (offsetSize > 8 || lengthSize > 8) return false;
        if (buffer->Remaining() < offsetSize + lengthSize) return false;
        uint64_t length = 0;
        for (uint32_t i = 0; i < lengthSize; ++i) length |= uint64_t(buffer->ReadU8()) << (8 * i);
        // A run of no clusters is no run: the list is damaged from here on.
        if (length == 0) return false;
        DataRun* run = new DataRun;
        run->length = length;
        if (offsetSize == 0) {
            run->sparse = true;
        } else {
            uint64_t offset = 0;
            for (uint32_t i = 0; i < offsetSize; ++i) offset |= uint64_t(buffer->ReadU8()) << (8 * i);
            if (offsetSize < 8 && (offset >> (8 * offsetSize - 1) & 1)) offset |= ~uint64_t(0) << (8 * offsetSize);
            previousLcn += offset;  // two's complement: a negative offset moves back
            run->lcn = previousLcn;
        }
        AddTail(run);
    }
}

bool CDataRunList::Stream(CNtfsVolume* volume, uint64_t size, DataChunkCallback callback, void* context,
                          bool* damaged, bool* gone, uint64_t* lostBytes, uint64_t* holeBytes) {
    if (!volume || !callback) return false;
    const CNtfsBootSector& g = volume->BootSector();
    uint64_t done = 0, lost = 0;
    bool outside = false;
    for (ListNode* n = HeadNode(); n && done < size; n = n->next) {
        const DataRun& run = *static_cast<const DataRun*>(n->element);
        uint64_t runBytes;
        if (!RunBytes(run.length, g.clusterShift, &runBytes)) runBytes = ~uint64_t(0);
        const uint64_t chunk = std::min(size - done, runBytes);
        // A run the volume cannot hold is damage of that run alone: zeros
        // stand for its clusters and the runs after it keep their places.
        const bool inside = InsideVolume(run, g);
        outside = outside || !inside;
        if (!inside) lost += chunk;
        if (run.sparse && holeBytes) *holeBytes += chunk;
        if (run.sparse || !inside) {
            if (!SendZeros(chunk, callback, context)) return false;
        } else {
            // Clusters that cannot be read (a damaged medium, an image cut
            // short) are zeros; only a volume gone or changed ends the value.
            if (!volume->StreamRangeSalvaged(run.lcn << g.clusterShift, chunk, g.clusterSize, callback, context,
                                             &lost, gone))
                return false;
        }
        done += chunk;
    }
    if (lostBytes) *lostBytes += lost;
    if (damaged) *damaged = *damaged || lost != 0;
    return done == size && lost == 0;
}

bool CDataRunList::StreamCompressed(CNtfsVolume* volume, uint64_t size, uint32_t unitShift,
                                    DataChunkCallback callback, void* context, bool* damaged, bool* gone,
                                    uint64_t* lostBytes, uint64_t* holeBytes) {
    if (!volume || !callback) return false;
    const CNtfsBootSector& g = volume->BootSector();
    // NTFS compresses in units of 16 clusters of at most 4 KiB, and only so.
    if (!IsCompressionUnitSound(unitShift, g)) return false;
    const uint64_t unitClusters = uint64_t(1) << unitShift;
    const uint32_t unitBytes = g.clusterSize << unitShift;

    std::vector<const DataRun*> runs;
    for (ListNode* n = HeadNode(); n; n = n->next) runs.push_back(static_cast<const DataRun*>(n->element));
    std::vector<uint8_t> stored(unitBytes), plain(unitBytes);
    size_t runIndex = 0;
    uint64_t runUsed = 0;  // clusters of runs[runIndex] already taken by earlier units
    uint64_t done = 0;
    bool lost = false;  // a unit given as zeros because it could not be read or decompressed
    while (done < size) {
        // Gather this unit's clusters: the stored ones in order, and whether a
        // hole is part of it. A unit whose clusters lie outside the volume or
        // cannot be read is unreadable: zeros stand for it, the units after it
        // keep their places.
        uint32_t storedBytes = 0;
        uint32_t readable = 0;  // the stored bytes up to the first that could not be read
        uint32_t unitLost = 0;  // the stored bytes that could not be read
        uint64_t need = unitClusters;
        bool hole = false, unreadable = false, partly = false;
        while (need > 0 && runIndex < runs.size()) {
            const DataRun& run = *runs[runIndex];
            const uint64_t take = std::min(need, run.length - runUsed);
            if (run.sparse) {
                hole = true;
            } else if (!InsideVolume(run, g)) {
                unreadable = true;
            } else if (!unreadable) {
                const uint32_t bytes = uint32_t(take) << g.clusterShift;
                uint32_t firstLost = bytes;
                ByteRanges runLost;
                if (!volume->ReadSalvaged((run.lcn + runUsed) << g.clusterShift, stored.data() + storedBytes, bytes,
                                          g.clusterSize, &firstLost, &runLost)) {
                    if (gone) *gone = true;
                    return false;
                }
                unitLost += static_cast<uint32_t>(RangeBytesBefore(runLost, bytes));
                if (!partly) readable = storedBytes + firstLost;
                partly = partly || firstLost < bytes;
                storedBytes += bytes;
            }
            need -= take;
            runUsed += take;
            if (runUsed == run.length) {
                ++runIndex;
                runUsed = 0;
            }
        }
        // Runs that end before the value does leave its last units unmapped.
        if (need == unitClusters) unreadable = true;
        const uint64_t chunk = std::min<uint64_t>(size - done, unitBytes);
        const uint8_t* bytes = nullptr;  // null: zeros
        // A unit none of whose stored bytes could be read holds nothing of
        // the value; holes are its own zeros.
        uint64_t unitGone = unreadable || (storedBytes != 0 && unitLost >= storedBytes) ? chunk : 0;
        if (unreadable) {
            lost = true;
        } else if (storedBytes == 0) {
            if (holeBytes) *holeBytes += chunk;
        } else if (!hole && need == 0) {
            // Stored raw: the clusters that could be read at their places.
            bytes = stored.data();
            lost = lost || partly;
            if (partly) unitGone = std::min<uint64_t>(chunk, unitLost);
        } else {
            // Compressed: the chunks that lie whole in what could be read.
            std::fill(plain.begin(), plain.end(), 0);
            Lznt1Stream stream;
            const bool whole = Lznt1Decompress(stored.data(), readable, plain.data(), plain.size(), &stream);
            bytes = plain.data();
            // Damage is what changes the bytes handed on: a stream whose
            // chunks stop before the file's bytes in the unit do, and a chunk
            // stored uncompressed but short of its 4096 bytes. Whatever lies
            // in the unit's clusters after the stream's end no reader reads
            // (writers leave zeros there, or what the cluster held before).
            if (!whole || partly || stream.covered < chunk || stream.shortRawEnd < chunk) lost = true;
            // A bad stored sector cuts the stream there: what the chunks
            // before it stand for is the value's, the rest of the unit is not
            // given.
            if (partly) unitGone = chunk - std::min<uint64_t>(chunk, stream.covered);
        }
        if (lostBytes) *lostBytes += unitGone;
        if (!(bytes ? Send(bytes, chunk, callback, context) : SendZeros(chunk, callback, context))) return false;
        done += chunk;
    }
    if (damaged) *damaged = *damaged || lost;
    return !lost;
}

bool CDataRunList::IsCompressionUnitSound(uint32_t unitShift, const CNtfsBootSector& g) {
    return unitShift == kCompressionUnitShift && g.clusterSize <= kMaxCompressedCluster;
}

bool CDataRunList::ReadAll(CNtfsVolume* volume, CNtfsBuffer* out, uint64_t size, uint16_t /*flags*/) {
    if (!volume || !out) return false;
    const CNtfsBootSector& g = volume->BootSector();
    if (Count() == 0) {
        out->CopyFrom(nullptr, 0, 0);
        return size == 0;
    }
    if (Count() == 1) {
        const DataRun& run = *static_cast<const DataRun*>(HeadNode()->element);
        uint64_t runBytes;
        if (!RunBytes(run.length, g.clusterShift, &runBytes)) return false;
        const uint64_t n = std::min(size, runBytes);
        // One allocation of the whole value: refused beyond the cap, so a
        // damaged size cannot exhaust memory (a 32-bit process has 2 GiB).
        if (n > kMaxReadAll) return false;
        if (n == 0) {
            out->CopyFrom(nullptr, 0, 0);
        } else if (run.sparse) {
            out->Attach(new uint8_t[size_t(n)](), uint32_t(n), 0, nullptr);
        } else {
            if (!InsideVolume(run, g) || !volume->ReadBuffer(out, run.lcn << g.clusterShift, uint32_t(n)))
                return false;
        }
        out->SetPosition(0);
        return n == size;
    }
    if (size > kMaxReadAll) return false;
    // The bytes the runs hold of the value, each run within the cap.
    uint64_t covered = 0;
    for (ListNode* node = HeadNode(); node && covered < size; node = node->next) {
        const DataRun& run = *static_cast<const DataRun*>(node->element);
        uint64_t runBytes;
        if (!RunBytes(run.length, g.clusterShift, &runBytes) || runBytes > kMaxReadAllRun) return false;
        if (!InsideVolume(run, g)) return false;
        covered += std::min(runBytes, size - covered);
    }
    // The value is held once: each run is read straight into its place, past
    // the cache, whose blocks would otherwise hold a second copy of it.
    std::unique_ptr<uint8_t[]> memory(new uint8_t[size_t(covered ? covered : 1)]);
    uint64_t gathered = 0;
    for (ListNode* node = HeadNode(); node && gathered < covered; node = node->next) {
        const DataRun& run = *static_cast<const DataRun*>(node->element);
        const uint64_t n = std::min(run.length << g.clusterShift, covered - gathered);
        if (run.sparse)
            std::memset(memory.get() + gathered, 0, size_t(n));
        else if (!ReadInto(volume, run.lcn << g.clusterShift, memory.get() + gathered, n))
            return false;
        gathered += n;
    }
    out->Attach(covered ? memory.release() : nullptr, uint32_t(covered), 0, nullptr);
    return covered == size;
}

uint64_t CDataRunList::FirstLcn() {
    const DataRun* run = static_cast<const DataRun*>(First());
    return run ? run->lcn : ~uint64_t(0);
}

bool CDataRunList::FirstRun(uint64_t* lcn, uint64_t* length) {
    const DataRun* run = static_cast<const DataRun*>(First());
    if (!run) return false;
    if (lcn) *lcn = run->lcn;
    if (length) *length = run->length;
    return true;
}

bool CDataRunList::NextRun(uint64_t* lcn, uint64_t* length) {
    const DataRun* run = static_cast<const DataRun*>(Next());
    if (!run) return false;
    if (lcn) *lcn = run->lcn;
    if (length) *length = run->length;
    return true;
}

const DataRun* CDataRunList::FirstDataRun() { return static_cast<const DataRun*>(First()); }
const DataRun* CDataRunList::NextDataRun() { return static_cast<const DataRun*>(Next()); }

void CDataRunList::Add(uint64_t vcn, uint64_t length) {
    DataRun* run = new DataRun;
    run->vcn = vcn;
    run->length = length;
    run->sparse = true;
    AddTail(run);
}

void CDataRunList::CopyRuns(const CDataRunList& other) {
    RemoveAll();
    for (ListNode* n = other.HeadNode(); n; n = n->next) AddTail(new DataRun(*static_cast<DataRun*>(n->element)));
}

void CDataRunList::AppendRebased(const CDataRunList& other) {
    uint64_t base = 0;
    if (TailNode()) {
        const DataRun* last = static_cast<const DataRun*>(TailNode()->element);
        base = last->vcn + last->length;
    }
    for (ListNode* n = other.HeadNode(); n; n = n->next) {
        DataRun* run = new DataRun(*static_cast<DataRun*>(n->element));
        run->vcn += base;
        AddTail(run);
    }
}

uint64_t CDataRunList::AppendAt(const CDataRunList& other, uint64_t vcn, uint64_t most) {
    uint64_t placed = 0;
    for (ListNode* n = other.HeadNode(); n && placed < most; n = n->next) {
        const DataRun& source = *static_cast<const DataRun*>(n->element);
        if (source.length == 0) continue;
        DataRun* run = new DataRun(source);
        run->vcn = vcn + placed;
        run->length = std::min(source.length, most - placed);
        placed += run->length;
        AddTail(run);
    }
    return placed;
}

uint64_t CDataRunList::TotalClusters() const {
    uint64_t total = 0;
    for (ListNode* n = HeadNode(); n; n = n->next) {
        const uint64_t length = static_cast<const DataRun*>(n->element)->length;
        total = length > ~uint64_t(0) - total ? ~uint64_t(0) : total + length;
    }
    return total;
}
