#include "FatScanner.h"

#include "Fat32Volume.h"
#include "FatBuffer.h"
#include "FatDateTime.h"

namespace {

constexpr uint8_t kAttrHighBits = 0xC0;          // never set in a real entry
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
    m_entriesPerCluster = m_volume->BootSector().bytesPerCluster / FatDirEntry::kSize;
    m_clusterCount = m_volume->BootSector().clusterCount;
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
    return entry.FirstCluster() <= m_clusterCount;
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

bool CFatScanner::ReadCluster(uint32_t cluster, CFatBuffer* buffer) {
    buffer->Release();
    uint64_t offset = 0;
    if (!ClusterOffset(cluster, &offset)) return false;
    return m_volume->ReadUncached(buffer, offset, m_volume->BootSector().bytesPerCluster);
}

bool CFatScanner::IsRealDirectory(const FatDirEntry& entry) {
    if (!entry.IsDirectory() || entry.FirstCluster() < 2) return false;
    CFatBuffer cluster;
    if (!ReadCluster(entry.FirstCluster(), &cluster) || cluster.Size() < 2 * FatDirEntry::kSize) return false;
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
    if (!entry) return;
    ++m_entryCounter;
    // An entry without clusters of its own points at its directory's cluster.
    const uint32_t cluster = entry->id != 0 ? entry->id : entry->pid;
    const int64_t sector = m_volume->BootSector().ClusterToSector(cluster);
    m_table.InsertRow(entry->name.c_str(), entry->size, entry->created, entry->modified, entry->accessed,
                      entry->attributes, entry->id, entry->pid, entry->isDeleted,
                      (entry->attributes & FatDirEntry::kAttrDirectory) != 0, m_entryCounter,
                      sector < 0 ? 0 : static_cast<uint64_t>(sector));
}

void CFatScanner::BeginTable() {
    m_table.SetDrive(m_drive);
    m_table.DropTable();
    m_table.BeginInsert();
}

bool CFatScanner::EndTable() { return m_table.EndInsert(m_volume->BootSector().rootCluster); }

bool CFatScanner::EndTableAfterWalk(bool walkedAll) {
    const bool complete = EndTable() && walkedAll;
    if (!complete) SetLastErrorCode(ENGINE_ERR_OUT_OF_MEMORY);
    return complete;
}

CFatScanner::ClusterEnd CFatScanner::ParseEntries(const CFatBuffer& cluster, CLfnAccumulator& accumulator,
                                                  uint32_t parentId) {
    return ParseEntries(cluster.Data(), cluster.Size(), accumulator, parentId);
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
    const uint8_t* dates = m_slotDates.data();
    const uint8_t attributes = raw[FatDirEntry::kAttributesOffset];
    auto date = [&](uint32_t offset) { return dates[raw[offset] | (raw[offset + 1] << 8)]; };
    // Bitwise, not short-circuit: random bytes make each branch a coin toss.
    const uint32_t shortEntry = (attributes & kAttrHighBits) == 0;
    const uint32_t dated = date(FatDirEntry::kCreateDateOffset) & date(FatDirEntry::kAccessDateOffset) &
                           (date(FatDirEntry::kWriteDateOffset) >> 1) & 1;
    return ((raw[FatDirEntry::kNameOffset] == FatDirEntry::kEndMark) | (attributes == FatDirEntry::kAttrLongName) |
            (shortEntry & dated)) != 0;
}

CFatScanner::ClusterEnd CFatScanner::ParseEntries(const uint8_t* bytes, uint32_t size, CLfnAccumulator& accumulator,
                                                  uint32_t parentId) {
    const uint32_t available = bytes ? size / FatDirEntry::kSize : 0;
    // An unreadable cluster reads as zeros: it ends at once.
    if (available == 0) {
        accumulator.Clear();
        return ClusterEnd::EndMark;
    }
    const uint32_t entries = m_entriesPerCluster < available ? m_entriesPerCluster : available;
    // Where dates are checked, clusters are read blindly and nearly every slot
    // is file data: slots that can only end a long-name run are passed over
    // together, before any entry is copied.
    const bool filter = m_checkDates;
    if (filter && (m_slotDates.empty() || m_slotDatesYear != ScanTimeYear())) PrepareSlotFilter();
    for (uint32_t i = 0; i < entries; ++i) {
        if (filter && !MayMatter(bytes + i * FatDirEntry::kSize)) {
            accumulator.Clear();
            while (i + 1 < entries && !MayMatter(bytes + (i + 1) * FatDirEntry::kSize)) ++i;
            continue;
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
        if (built && !HandleEntry(*built, entry)) return ClusterEnd::Stopped;
    }
    // A long name may go on in the next cluster, but no name needs more entries
    // than this: more are not a name, and are not carried.
    if (accumulator.Count() > kLongestNameEntries) accumulator.Clear();
    return ClusterEnd::Exhausted;
}
