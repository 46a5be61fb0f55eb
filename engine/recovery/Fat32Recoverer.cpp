#include "Fat32Recoverer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "ClusterChain.h"
#include "FatBuffer.h"
#include "ClusterOwnersOf.h"
#include "ScanDatabase.h"
#include "ScannedIdentity.h"
#include "OutputName.h"
#include "RecoveryLookups.h"
#include "TextHelpers.h"
#include "Fat32Volume.h"

namespace {

constexpr uint32_t kFolderBit = 0x10;
static_assert(CScannedIdentity::kEntryBytes == FatDirEntry::kSize, "the scan keeps a short entry whole");
constexpr uint32_t kFirstDataCluster = 2;

uint64_t Record(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

// A nameless entry is named by its first cluster.
std::wstring NameOf(const FatEntryInfo& entry) { return OutputName(entry.name, HexText32(entry.id)); }

}  // namespace

bool CFat32Recoverer::Recover(char drive, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                              RecoverFileCallback file, RecoverProgressCallback progress, NotifyCallback fileDone,
                              FileExistsCallback exists, void* user) {
    if (!exists || !CheckDestination(destination)) return false;
    m_volume = static_cast<CFat32Volume*>(TakeCheckedDevice());
    if (!m_volume) m_volume = GetFat32Volume(drive, true);
    if (!m_volume) return false;
    KeepCallbacks(drive, file, progress, fileDone, exists, user);
    FatEntryInfo entry;
    if (!QueryRowByRecord(drive, Record(recordLow, recordHigh), &entry)) return false;
    // A file asked for by itself reads its chain's entries past the cache; a
    // folder's files share the cached units of the FAT.
    m_alone = !(entry.attributes & kFolderBit);
    return RecoverItem(&entry, destination);
}

bool CFat32Recoverer::ReadData(const FatEntryInfo& entry, DataChunkCallback callback, void* context) {
    // A FAT32 directory entry holds a 32-bit size, and a file with data has a
    // first cluster (the row of one without points at its folder's cluster):
    // anything else cannot lie on the volume.
    if (entry.size > 0xFFFFFFFFull || (entry.size != 0 && entry.id < kFirstDataCluster)) {
        SetLastErrorCode(ENGINE_ERR_DAMAGED_DATA);
        return false;
    }
    // Who owns the clusters read: the file's bytes are read as they lie, and
    // flagged where a cluster read for it is not shown to be its own.
    std::unique_ptr<CClusterOwners> uncached;
    const CClusterOwners* owners = ClusterOwnersOf(m_drive, m_volume, &uncached);
    if (!owners) {
        // The catalogue cannot be read: no live tree, so no file is told
        // sound by any chain but what the FAT shows.
        uncached.reset(new CClusterOwners);
        uncached->Build(m_volume, {}, {});
        owners = uncached.get();
    }
    CClusterChain chain;
    if (m_alone) chain.ReadAlone();
    const CClusterOwners::Weighed weighed =
        owners->Weigh(m_volume, OwnerRowOf(m_drive, *m_volume, entry), !entry.isDeleted, chain);
    const bool read = chain.ReadFileData(m_volume, entry.firSector, static_cast<uint32_t>(entry.size), callback,
                                         context, weighed.live);
    if (chain.State() == FileDataState::kSound && !weighed.own) {
        SetLastErrorCode(ENGINE_ERR_DAMAGED_DATA);
        return false;
    }
    switch (chain.State()) {
        case FileDataState::kDamaged:
            // Zeros alone, for sectors that could not be read, are no file.
            SetLastErrorCode(chain.NothingRead() ? ENGINE_ERR_DATA_LOST : ENGINE_ERR_DAMAGED_DATA);
            return false;
        case FileDataState::kVolumeGone:
            SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
            return false;
        case FileDataState::kSound:
            break;
    }
    return read;
}

bool CFat32Recoverer::ReadBackEntry(uint64_t place, uint8_t* bytes) {
    if (!m_volume) return false;
    const CFat32BootSector& boot = m_volume->BootSector();
    const uint32_t sectorBytes = boot.bytesPerSector;
    if (sectorBytes < FatDirEntry::kSize) return false;
    // The cluster that holds the entry (its sector before the data area, where
    // a deep scan also reads), else, when the cluster cannot be read whole, the
    // one sector (entries never straddle one).
    const uint64_t dataStart = boot.firstDataSector << boot.sectorShift;
    const uint64_t blockBytes = place >= dataStart ? boot.bytesPerCluster : sectorBytes;
    if (blockBytes < FatDirEntry::kSize) return false;
    uint64_t block = place >= dataStart ? dataStart + (place - dataStart) / blockBytes * blockBytes
                                        : place - place % blockBytes;
    auto found = m_readBack.find(block);
    if (found == m_readBack.end()) {
        CFatBuffer read;
        if (!m_volume->ReadUncached(&read, block, static_cast<uint32_t>(blockBytes)) || read.Size() != blockBytes) {
            block = place - place % sectorBytes;
            if (!m_volume->ReadUncached(&read, block, sectorBytes) || read.Size() != sectorBytes) return false;
        }
        // What a recovery keeps is bounded: past it, the blocks are read anew.
        constexpr size_t kMostReadBackBytes = size_t(16) << 20;
        if (m_readBackBytes + read.Size() > kMostReadBackBytes) {
            m_readBack.clear();
            m_readBackBytes = 0;
        }
        m_readBackBytes += read.Size();
        found = m_readBack.emplace(block, std::vector<uint8_t>(read.Data(), read.Data() + read.Size())).first;
    }
    const std::vector<uint8_t>& held = found->second;
    if (place < block || place - block > held.size() - FatDirEntry::kSize) return false;
    std::memcpy(bytes, held.data() + (place - block), FatDirEntry::kSize);
    return true;
}

bool CFat32Recoverer::StillListedEntry(const FatEntryInfo& entry) {
    const CScannedIdentity* identity = ScannedIdentityOf(m_drive);
    uint64_t place = 0;
    const uint8_t* scanned = identity ? identity->EntryOf(entry.record, &place) : nullptr;
    uint8_t bytes[FatDirEntry::kSize];
    if (!scanned || !ReadBackEntry(place, bytes)) return true;
    const FatDirEntry now(bytes);
    const FatDirEntry then(scanned);
    // Name (11 bytes), creation time (tenths, time, date), first cluster (both
    // halves), write time and date, size.
    const std::pair<uint32_t, uint32_t> compared[] = {
        {FatDirEntry::kNameOffset, FatDirEntry::kAttributesOffset},
        {FatDirEntry::kCreateTenthsOffset, FatDirEntry::kAccessDateOffset},
        {FatDirEntry::kClusterHighOffset, FatDirEntry::kSize},
    };
    bool same = true;
    for (const auto& range : compared)
        same = same && std::memcmp(now.Bytes() + range.first, then.Bytes() + range.first, range.second - range.first) == 0;
    if (same)
        return true;
    // One entry freed, reused or renamed since is no other card: that entry
    // is refused, its siblings are read on (the boot sector says which card).
    SetLastErrorCode(ENGINE_ERR_ENTRY_CHANGED);
    return false;
}

bool CFat32Recoverer::RecoverItem(const FatEntryInfo* entry, const wchar_t* destination) {
    if (!entry) return false;
    const bool folder = (entry->attributes & kFolderBit) != 0;
    if (!StillListedEntry(*entry)) {
        if (folder) return false;
        const std::wstring name = NameOf(*entry);
        return RefuseFile(ChildPath(destination, name), name, entry->size, ENGINE_ERR_ENTRY_CHANGED);
    }
    if (folder) return RecoverFolder(entry, destination);
    OutputEntry out;
    out.name = NameOf(*entry);
    out.size = entry->size;
    out.attributes = entry->attributes;
    out.created = entry->created;
    out.accessed = entry->accessed;
    out.modified = entry->modified;
    return WriteOutput(ChildPath(destination, out.name), out, [&](DataChunkCallback callback, void* context) {
        return ReadData(*entry, callback, context);
    });
}

bool CFat32Recoverer::RecoverFolder(const FatEntryInfo* entry, const wchar_t* destination) {
    if (!entry || !(entry->attributes & kFolderBit)) return false;
    if (!EnterFolder(entry->id)) return false;
    const std::wstring path = ChildPath(destination, NameOf(*entry));
    const bool created = CreateOutputFolder(path.c_str());
    // A failed child never stops its siblings (only g_bStopRecovery ends the
    // loop); the worst of their results is the folder's.
    FolderLoop loop{this, 0};
    if (created) ForEachChildRow(m_drive, entry->id, path.c_str(), RecoverChildThunk, &loop);
    LeaveFolder();
    return FolderResult(created, loop.verdict);
}

void CFat32Recoverer::RecoverChildThunk(const FatEntryInfo* child, const wchar_t* destination, void* context) {
    FolderLoop* loop = static_cast<FolderLoop*>(context);
    CFat32Recoverer* self = loop->recoverer;
    self->BeginChild();
    const bool ok = self->StillScannedVolume() && self->RecoverItem(child, destination);
    self->EndChild(ok, &loop->verdict);
}

CVolumeDevice* CFat32Recoverer::Device() const { return m_volume; }

void CFat32Recoverer::UseDevice(CVolumeDevice* device) {
    CFat32Volume* volume = static_cast<CFat32Volume*>(device);
    if (volume != m_volume) {
        m_readBack.clear();
        m_readBackBytes = 0;
    }
    m_volume = volume;
}

uint32_t CFat32Recoverer::ReadToBuffer(char drive, uint32_t recordLow, uint32_t recordHigh, void** destination) {
    m_volume = GetFat32Volume(drive, false);
    if (!m_volume) return 0;
    FatEntryInfo entry;
    if (!QueryRowByRecord(drive, Record(recordLow, recordHigh), &entry)) return 0;
    m_drive = drive;
    if (!StillListedEntry(entry)) return 0;
    return CopyToBuffer(destination, [&](DataChunkCallback callback, void* context) {
        return ReadData(entry, callback, context);
    });
}
