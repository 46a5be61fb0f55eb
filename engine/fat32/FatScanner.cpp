#include "FatScanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <vector>

#include "Fat32Volume.h"
#include "FatBuffer.h"
#include "FatDateTime.h"

namespace {

constexpr uint8_t kAttrHighBits = 0xC0;          // never set in a real entry
// Every byte of a slot in a sector that could not be read: no end mark, and
// attribute bits no real entry has, so that a parse passes over it.
constexpr uint8_t kLostSlotByte = 0xFF;
constexpr uint8_t kBlank = 0x20;
constexpr uint32_t kFolderSizeUnit = 1024;       // a folder's size field, when set, is a multiple
constexpr uint32_t kLargestFolderSize = 0x100000;
constexpr size_t kLongestNameEntries = 20;       // 255 characters, 13 per entry
constexpr uint16_t kNoDate = 0;                  // a creation or access date the writer does not keep
constexpr uint16_t kEpochDate = 0x0021;          // 1980-01-01: what a device with an unset clock stamps
constexpr uint16_t kMidnight = 0;

// Creation and last-access dates: a writer that does not keep the field leaves
// it 0, and a device with an unset clock stamps the epoch there as everywhere.
bool IsKeptOrPlausibleDate(uint16_t dosDate) {
    return dosDate == kNoDate || dosDate == kEpochDate || IsValidFatDate(dosDate);
}

// The write stamp: a plausible date and time, or the epoch itself at midnight.
bool IsPlausibleWriteStamp(uint16_t dosDate, uint16_t dosTime) {
    if (dosDate == kEpochDate && dosTime == kMidnight) return true;
    return IsValidFatDate(dosDate) && IsValidFatTime(dosTime);
}

}  // namespace

bool IsSkippedEntry(const FatDirEntry& entry) {
    return (entry.Attributes() & FatDirEntry::kAttrVolumeLabel) != 0 || entry.NameIs(".          ") ||
           entry.NameIs("..         ");
}

CFatScanner::CFatScanner(char drive) : m_drive(drive) { CacheScanTime(); }

CFatScanner::~CFatScanner() = default;

bool CFatScanner::OpenVolume() {
    m_volume = GetFat32Volume(m_drive, true);
    if (!m_volume) return false;
    m_entryCounter = 0;
    m_liveFolderStarts.clear();
    m_displacedFolders = 0;
    m_entriesPerCluster = m_volume->BootSector().bytesPerCluster / FatDirEntry::kSize;
    m_clusterCount = m_volume->BootSector().clusterCount;
    m_entryClusterLimit = m_volume->EntryClusterLimit();
    if (m_checkDates) PrepareSlotFilter();
    return true;
}

bool CFatScanner::IsPlausibleEntry(const FatDirEntry& entry) const {
    if (entry.Attributes() & kAttrHighBits) return false;
    if (entry.FirstByte() == kBlank) return false;
    if (entry.IsDirectory()) {
        const uint32_t size = entry.FileSize();
        if (size % kFolderSizeUnit != 0 || size > kLargestFolderSize) return false;
    }
    // Dates only tell garbage from entries where clusters are read blindly; an
    // entry reached through the directory tree is real whatever its dates say.
    if (m_checkDates && (!IsKeptOrPlausibleDate(entry.U16(FatDirEntry::kCreateDateOffset)) ||
                         !IsKeptOrPlausibleDate(entry.U16(FatDirEntry::kAccessDateOffset)) ||
                         !IsPlausibleWriteStamp(entry.U16(FatDirEntry::kWriteDateOffset),
                                                entry.U16(FatDirEntry::kWriteTimeOffset))))
        return false;
    return entry.FirstCluster() <= m_entryClusterLimit;
}

bool CFatScanner::ClusterOffset(uint32_t cluster, uint64_t* offset) const {
    if (!m_volume || cluster > m_clusterCount) return false;
    const CFat32BootSector& boot = m_volume->BootSector();
    const int64_t start = boot.ClusterToOffset(cluster);
    if (start < 0) return false;
    // The cluster count covers the whole volume, reserved and FAT regions too, so
    // its last clusters lie past the volume's end: nothing to read there.
    const uint64_t volumeBytes = static_cast<uint64_t>(boot.totalSectors) << boot.sectorShift;
    if (static_cast<uint64_t>(start) > volumeBytes || boot.bytesPerCluster > volumeBytes - start) return false;
    *offset = static_cast<uint64_t>(start);
    return true;
}

bool CFatScanner::ReadCluster(uint32_t cluster, CFatBuffer* buffer, ByteRanges* lost) {
    buffer->Release();
    uint64_t offset = 0;
    if (!ClusterOffset(cluster, &offset)) return false;
    const uint32_t length = m_volume->BootSector().bytesPerCluster;
    if (m_volume->ReadUncached(buffer, offset, length)) return true;
    // A disk fails a whole read for one bad sector: the cluster is read again
    // sector by sector, and only the slots of the sectors that still fail are
    // lost. They are filled with a slot every parse passes over (not zeros,
    // which would end the directory there).
    std::vector<uint8_t> bytes;
    ByteRanges unread;
    if (!m_volume->ReadReadable(offset, length, &bytes, &unread)) return false;
    for (const auto& r : unread) std::memset(bytes.data() + r.first, kLostSlotByte, r.second - r.first);
    if (lost) *lost = unread;
    buffer->CopyFrom(bytes.data(), length, offset);
    buffer->SetGeometry(&m_volume->BootSector());
    return true;
}

bool CFatScanner::IsRealDirectory(const FatDirEntry& entry) {
    if (!entry.IsDirectory() || entry.FirstCluster() < 2) return false;
    CFatBuffer cluster;
    ByteRanges lost;
    uint64_t offset = 0;
    // A live folder whose "." entries cannot be read is taken at its word:
    // its later clusters, reached through the FAT, still hold its entries.
    if (!ReadCluster(entry.FirstCluster(), &cluster, &lost))
        return !entry.IsDeleted() && ClusterOffset(entry.FirstCluster(), &offset);
    if (cluster.Size() < 2 * FatDirEntry::kSize) return false;
    if (RangesMeet(lost, 0, 2 * FatDirEntry::kSize)) return !entry.IsDeleted();
    const FatDirEntry dot(cluster.Data());
    const FatDirEntry dotDot(cluster.Data() + FatDirEntry::kSize);
    // What identifies the folder: its first cluster and its creation stamp to
    // the two seconds. The 10-ms byte is left out: writers that stamp the
    // folder's entry and its "." entry from two clock reads set them apart.
    return dot.NameIs(".          ") && dot.IsDirectory() &&
           dot.U16(FatDirEntry::kCreateTimeOffset) == entry.U16(FatDirEntry::kCreateTimeOffset) &&
           dot.U16(FatDirEntry::kCreateDateOffset) == entry.U16(FatDirEntry::kCreateDateOffset) &&
           dot.FirstCluster() == entry.FirstCluster() && dotDot.NameIs("..         ") && dotDot.IsDirectory();
}

void CFatScanner::InsertEntry(const FatEntryInfo* entry) {
    if (entry) InsertEntryAs(*entry, entry->id);
}

void CFatScanner::InsertEntryAs(const FatEntryInfo& entry, uint32_t id) {
    ++m_entryCounter;
    // An entry without clusters of its own points at its directory's cluster.
    const uint32_t cluster = entry.id != 0 ? entry.id : entry.pid;
    const int64_t sector = m_volume->BootSector().ClusterToSector(cluster);
    m_table.InsertRow(entry.name.c_str(), entry.size, entry.created, entry.modified, entry.accessed,
                      entry.attributes, id, entry.pid, entry.isDeleted,
                      (entry.attributes & FatDirEntry::kAttrDirectory) != 0, m_entryCounter,
                      sector < 0 ? 0 : static_cast<uint64_t>(sector));
    // The short entry's 32 bytes as read, and where: the reads of the row's
    // data compare them with what lies there then (see CFat32Recoverer).
    if (m_shortEntryPlaced) m_table.RememberDirEntry(m_entryCounter, m_shortEntryOffset, m_shortEntry.Bytes());
}

bool CFatScanner::InsertEntryOrDisplaced(const FatEntryInfo& entry) {
    const bool displaced = entry.isDeleted && (entry.attributes & FatDirEntry::kAttrDirectory) != 0 &&
                           entry.id != 0 && StartsLiveFolder(entry.id);
    if (!displaced) {
        InsertEntryAs(entry, entry.id);
        return false;
    }
    InsertEntryAs(entry, kFirstDisplacedFolderId + m_displacedFolders);
    ++m_displacedFolders;
    return true;
}

bool CFatScanner::StartsLiveFolder(uint32_t cluster) {
    if (!m_volume || cluster < 2 || cluster > m_clusterCount) return false;
    const CFat32BootSector& boot = m_volume->BootSector();
    if (cluster == boot.rootCluster) return true;
    auto known = m_liveFolderStarts.find(cluster);
    if (known != m_liveFolderStarts.end()) return known->second;
    // The FAT entry (4 bytes, the low 28 bits the link): 0 marks a free cluster.
    constexpr uint32_t kFatLinkMask = 0x0FFFFFFF;
    CFatBuffer fat;
    ByteRanges lost;
    bool live = m_volume->ReadFatEntries(&fat, cluster, 4, &lost, false) && lost.empty() && fat.Size() == 4 &&
                (fat.ReadU32() & kFatLinkMask) != 0;
    if (live) {
        CFatBuffer bytes;
        live = ReadCluster(cluster, &bytes) && bytes.Size() >= 2 * FatDirEntry::kSize;
        if (live) {
            const FatDirEntry dot(bytes.Data());
            const FatDirEntry dotDot(bytes.Data() + FatDirEntry::kSize);
            live = dot.NameIs(".          ") && dot.IsDirectory() && dot.FirstCluster() == cluster &&
                   dotDot.NameIs("..         ") && dotDot.IsDirectory();
        }
    }
    m_liveFolderStarts.emplace(cluster, live);
    return live;
}

void CFatScanner::BeginTable() {
    m_table.SetDrive(m_drive);
    m_table.DropTable();
    m_table.RememberVolume(m_volume ? m_volume->KeptBootSector() : nullptr);
    m_table.BeginInsert();
}

bool CFatScanner::EndTable() { return m_table.EndInsert(m_volume->BootSector().rootCluster); }

bool CFatScanner::EndTableAfterWalk(bool walkedAll) {
    const bool complete = EndTable() && walkedAll;
    if (!complete) SetLastErrorCode(ENGINE_ERR_OUT_OF_MEMORY);
    return complete;
}

CFatScanner::ClusterEnd CFatScanner::ParseEntries(const CFatBuffer& bytes, uint32_t cluster,
                                                  CLfnAccumulator& accumulator, uint32_t parentId) {
    return ParseEntries(bytes.Data(), bytes.Size(), cluster, accumulator, parentId);
}

void CFatScanner::PrepareSlotFilter() {
    m_slotDatesYear = ScanTimeYear();
    m_slotDates.assign(0x10000, 0);
    for (uint32_t date = 0; date < 0x10000; ++date) {
        const uint16_t d = static_cast<uint16_t>(date);
        // IsPlausibleWriteStamp accepts the epoch (at midnight) or a valid date.
        m_slotDates[date] = static_cast<uint8_t>((IsKeptOrPlausibleDate(d) ? 1 : 0) |
                                                 (d == kEpochDate || IsValidFatDate(d) ? 2 : 0));
    }
}

bool CFatScanner::MayMatter(const uint8_t* raw) const {
    const uint8_t attributes = raw[FatDirEntry::kAttributesOffset];
    const uint32_t special =
        (raw[FatDirEntry::kNameOffset] == FatDirEntry::kEndMark) | (attributes == FatDirEntry::kAttrLongName);
    // Bitwise, not short-circuit: random bytes make each branch a coin toss.
    // A short entry's first cluster must lie within the volume: of random
    // bytes hardly a slot in ten thousand passes with its attribute byte.
    const uint32_t cluster = static_cast<uint32_t>(raw[FatDirEntry::kClusterLowOffset]) |
                             (static_cast<uint32_t>(raw[FatDirEntry::kClusterLowOffset + 1]) << 8) |
                             (static_cast<uint32_t>(raw[FatDirEntry::kClusterHighOffset]) << 16) |
                             (static_cast<uint32_t>(raw[FatDirEntry::kClusterHighOffset + 1]) << 24);
    const uint32_t shortEntry = ((attributes & kAttrHighBits) == 0) & (cluster <= m_entryClusterLimit);
    if ((special | shortEntry) == 0) return false;
    if (special) return true;
    const uint8_t* dates = m_slotDates.data();
    auto date = [&](uint32_t offset) { return dates[raw[offset] | (raw[offset + 1] << 8)]; };
    return (date(FatDirEntry::kCreateDateOffset) & date(FatDirEntry::kAccessDateOffset) &
            (date(FatDirEntry::kWriteDateOffset) >> 1) & 1) != 0;
}

#if defined(__SSE2__)
namespace {

// Eight consecutive slots at once: bit k set when slot k may pass MayMatter
// and IsPlausibleEntry, judged by its first name byte, its attribute byte and
// the high half of its first cluster. A plausible short entry's first cluster
// lies within the volume, so its high half is at most `highestClusterHigh`:
// of random bytes, hardly a slot in ten thousand passes that, and about one
// in a hundred is an end mark or has the long-name attribute byte.
uint32_t CoarseMask8(const uint8_t* raw, uint16_t highestClusterHigh) {
    // Rows of eight 16-bit fields: bytes 0-15 of each slot, and bytes 16-31.
    __m128i lo[8], hi[8];
    for (int k = 0; k < 8; ++k) {
        lo[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k * FatDirEntry::kSize));
        hi[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + k * FatDirEntry::kSize + 16));
    }
    // Transposed where needed, so that lane k of a column holds the field of slot k.
    // Fields 0 and 5 of the low rows: bytes 0-1 and 10-11.
    __m128i a[8];
    for (int k = 0; k < 4; ++k) {
        a[2 * k] = _mm_unpacklo_epi16(lo[2 * k], lo[2 * k + 1]);
        a[2 * k + 1] = _mm_unpackhi_epi16(lo[2 * k], lo[2 * k + 1]);
    }
    const __m128i nameWord =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(a[0], a[2]), _mm_unpacklo_epi32(a[4], a[6]));
    const __m128i attributeWord =
        _mm_unpackhi_epi64(_mm_unpacklo_epi32(a[1], a[3]), _mm_unpacklo_epi32(a[5], a[7]));
    // Field 2 of the high rows: bytes 20-21.
    __m128i c[4];
    for (int k = 0; k < 4; ++k) c[k] = _mm_unpacklo_epi16(hi[2 * k], hi[2 * k + 1]);
    const __m128i clusterHigh =
        _mm_unpacklo_epi64(_mm_unpackhi_epi32(c[0], c[1]), _mm_unpackhi_epi32(c[2], c[3]));

    const __m128i zero = _mm_setzero_si128();
    const __m128i attributes = _mm_srli_epi16(attributeWord, 8);
    const __m128i endMark = _mm_cmpeq_epi16(_mm_slli_epi16(nameWord, 8), zero);
    const __m128i longName = _mm_cmpeq_epi16(attributes, _mm_set1_epi16(FatDirEntry::kAttrLongName));
    const __m128i shortEntry = _mm_cmpeq_epi16(_mm_and_si128(attributes, _mm_set1_epi16(kAttrHighBits)), zero);
    // Unsigned: the high half is at most the limit when subtracting it leaves nothing.
    const __m128i inside =
        _mm_cmpeq_epi16(_mm_subs_epu16(clusterHigh, _mm_set1_epi16(static_cast<int16_t>(highestClusterHigh))), zero);
    const __m128i may = _mm_or_si128(_mm_or_si128(endMark, longName), _mm_and_si128(shortEntry, inside));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(may, zero)));
}

}  // namespace
#endif

uint32_t CFatScanner::NextSlotThatMayMatter(const uint8_t* bytes, uint32_t i, uint32_t entries) const {
    if (!m_checkDates || m_slotDates.empty()) return i;
    while (i < entries) {
#if defined(__SSE2__)
        if (entries - i >= 8) {
            // Only the slots the coarse look marks get the full one.
            const uint16_t highestClusterHigh = static_cast<uint16_t>(m_entryClusterLimit >> 16);
            for (uint32_t mask = CoarseMask8(bytes + i * FatDirEntry::kSize, highestClusterHigh); mask != 0;
                 mask &= mask - 1) {
                const uint32_t slot = i + static_cast<uint32_t>(__builtin_ctz(mask));
                if (MayMatter(bytes + slot * FatDirEntry::kSize)) return slot;
            }
            i += 8;
            continue;
        }
#endif
        if (MayMatter(bytes + i * FatDirEntry::kSize)) return i;
        ++i;
    }
    return entries;
}

CFatScanner::ClusterEnd CFatScanner::ParseEntries(const uint8_t* bytes, uint32_t size, uint32_t cluster,
                                                  CLfnAccumulator& accumulator, uint32_t parentId) {
    const uint32_t available = bytes ? size / FatDirEntry::kSize : 0;
    // An unreadable cluster reads as zeros: it ends at once.
    if (available == 0) {
        accumulator.Clear();
        return ClusterEnd::EndMark;
    }
    const uint32_t entries = m_entriesPerCluster < available ? m_entriesPerCluster : available;
    uint64_t clusterOffset = 0;
    const bool placed = ClusterOffset(cluster, &clusterOffset);
    // Where dates are checked, clusters are read blindly and nearly every slot
    // is file data: slots that can only end a long-name run are passed over
    // together, before any entry is copied.
    const bool filter = m_checkDates;
    if (filter && (m_slotDates.empty() || m_slotDatesYear != ScanTimeYear())) PrepareSlotFilter();
    for (uint32_t i = 0; i < entries; ++i) {
        if (filter) {
            const uint32_t next = NextSlotThatMayMatter(bytes, i, entries);
            if (next != i) {
                accumulator.Clear();
                i = next;
                if (i == entries) break;
            }
        }
        const uint8_t* raw = bytes + i * FatDirEntry::kSize;
        if (raw[FatDirEntry::kNameOffset] == FatDirEntry::kEndMark) {
            accumulator.Clear();
            return ClusterEnd::EndMark;
        }
        // A deep scan reads every cluster of file data as entries too, and most
        // such entries fail at once on their attribute byte: a short entry with
        // the bits 0xC0 set is never plausible, so it only ends a long-name run.
        const uint8_t attributes = raw[FatDirEntry::kAttributesOffset];
        if (attributes != FatDirEntry::kAttrLongName && (attributes & kAttrHighBits)) {
            accumulator.Clear();
            continue;
        }
        const FatDirEntry entry(raw);
        accumulator.Add(entry);
        if (entry.IsLongName()) continue;
        if (IsSkippedEntry(entry) || !IsPlausibleEntry(entry)) {
            accumulator.Clear();
            continue;
        }
        const FatEntryInfo* built = accumulator.BuildEntry(parentId);
        accumulator.Clear();
        if (!built) continue;
        m_shortEntry = entry;
        m_shortEntryPlaced = placed;
        m_shortEntryOffset = clusterOffset + static_cast<uint64_t>(i) * FatDirEntry::kSize;
        const bool goOn = HandleEntry(*built, entry);
        m_shortEntryPlaced = false;
        if (!goOn) return ClusterEnd::Stopped;
    }
    // A long name may go on in the next cluster, but no name needs more entries
    // than this: more are not a name, and are not carried.
    if (accumulator.Count() > kLongestNameEntries) accumulator.Clear();
    return ClusterEnd::Exhausted;
}
