#include "Fat32Volume.h"

#include <cstring>
#include <vector>

#include "VolumeRegistry.h"

namespace {

// Clusters are numbered from 2; 0x0FFFFFF7 is the bad-cluster mark, no cluster's number.
constexpr uint64_t kFirstCluster = 2;
constexpr uint64_t kClusterNumberEnd = 0x0FFFFFF7;

uint32_t DataClusterEndOf(const CFat32BootSector& boot) {
    if (boot.sectorsPerCluster == 0 || boot.totalSectors <= boot.firstDataSector) return kFirstCluster;
    uint64_t end = (boot.totalSectors - boot.firstDataSector) / boot.sectorsPerCluster + kFirstCluster;
    // A raised sector count claims clusters the FAT has no entries for.
    const uint64_t entries = (static_cast<uint64_t>(boot.sectorsPerFat) << boot.sectorShift) / 4;
    if (entries < end) end = entries < kFirstCluster ? kFirstCluster : entries;
    return static_cast<uint32_t>(end < kClusterNumberEnd ? end : kClusterNumberEnd);
}

}  // namespace

bool CFat32Volume::ReadBootSector(uint64_t sector) {
    constexpr uint32_t kBootSectorSize = 512;
    if (sector > (~0ull >> 9)) return false;
    uint8_t bytes[kBootSectorSize];
    uint32_t got = 0;
    if (!ReadVolume(sector * kBootSectorSize, bytes, kBootSectorSize, &got) || got != kBootSectorSize) return false;
    if (!m_bootSector.Parse(bytes)) return false;
    SetSectorSize(m_bootSector.bytesPerSector);
    m_dataClusterEnd = DataClusterEndOf(m_bootSector);
    // A damaged sector count claims more than the device holds (one raised byte
    // makes 40 MB claim terabytes): the volume ends where the device does, so
    // that no walk over its clusters runs on past it.
    CFat32BootSector& boot = m_bootSector;
    const uint32_t declaredClusters = boot.clusterCount;
    const uint64_t sectors = UnitsOnDevice(boot.totalSectors, boot.sectorShift);
    if (sectors < boot.totalSectors) {
        boot.totalSectors = static_cast<uint32_t>(sectors);
        boot.clusterCount = static_cast<uint32_t>((sectors + boot.sectorsPerCluster - 1) / boot.sectorsPerCluster);
    }
    // A cut device is told from a raised sector count by the FAT's size: the
    // FAT names the clusters the volume was made with, never terabytes more.
    const uint64_t fatEntries = (static_cast<uint64_t>(boot.sectorsPerFat) << boot.sectorShift) / 4;
    const uint64_t named = declaredClusters < fatEntries ? declaredClusters : fatEntries;
    m_entryClusterLimit = named > boot.clusterCount ? static_cast<uint32_t>(named) : boot.clusterCount;
    return true;
}

bool CFat32Volume::ReadBytes(CFatBuffer* buffer, uint64_t offset, uint32_t length) {
    return ReadBytes(buffer, offset, length, nullptr);
}

bool CFat32Volume::ReadBytes(CFatBuffer* buffer, uint64_t offset, uint32_t length, ByteRanges* lost) {
    if (!buffer || length == 0) return false;
    const uint8_t* bytes = lost ? MapReadable(offset, length, lost) : MapRange(offset, length);
    if (!bytes) return false;
    buffer->CopyFrom(bytes, length, offset);
    buffer->SetGeometry(&m_bootSector);
    TrimCache(kCachedBlocks);
    return true;
}

bool CFat32Volume::ReadBytesPastCache(CFatBuffer* buffer, uint64_t offset, uint32_t length, ByteRanges* lost) {
    if (!buffer || length == 0) return false;
    std::vector<uint8_t> bytes;
    if (!ReadReadable(offset, length, &bytes, lost)) return false;
    buffer->CopyFrom(bytes.data(), length, offset);
    buffer->SetGeometry(&m_bootSector);
    return true;
}

bool CFat32Volume::ReadUncached(CFatBuffer* buffer, uint64_t offset, uint32_t length) {
    if (!buffer || length == 0) return false;
    buffer->Release();
    uint8_t* bytes = new uint8_t[length];
    uint32_t got = 0;
    if (!ReadVolume(offset, bytes, length, &got) || got < length) {
        delete[] bytes;
        return false;
    }
    buffer->Attach(bytes, length, offset, nullptr);
    buffer->SetGeometry(&m_bootSector);
    return true;
}

bool CFat32Volume::ReadFatEntries(CFatBuffer* buffer, uint32_t cluster, uint32_t length, ByteRanges* lost,
                                  bool pastCache) {
    if (!buffer || !lost || length == 0) return false;
    const auto read = [&](CFatBuffer* into, uint64_t offset, ByteRanges* gone) {
        return pastCache ? ReadBytesPastCache(into, offset, length, gone) : ReadBytes(into, offset, length, gone);
    };
    const uint64_t offset = m_bootSector.FatEntryOffset(cluster);
    const bool readInUse = read(buffer, offset, lost);
    if (readInUse && lost->empty()) return true;
    const CFat32BootSector& boot = m_bootSector;
    if (!boot.fatsMirrored || boot.fatCount < 2) return readInUse;
    // The FAT in use failed somewhere: its mirrors hold the same entries.
    // Which of its bytes are still missing, one flag each (a window is a
    // cluster's worth, and this runs only where a read failed).
    std::vector<uint8_t> bytes(length, 0);
    std::vector<bool> missing(length, !readInUse);
    if (readInUse) {
        std::memcpy(bytes.data(), buffer->Data(), length);
        for (const auto& range : *lost)
            for (uint32_t i = range.first; i < range.second && i < length; ++i) missing[i] = true;
    }
    const uint64_t fatBytes = static_cast<uint64_t>(boot.sectorsPerFat) << boot.sectorShift;
    const uint64_t inFat = offset - static_cast<uint64_t>(boot.activeFat) * fatBytes;
    bool gotAny = readInUse;
    for (uint32_t fat = 0; fat < boot.fatCount; ++fat) {
        if (fat == boot.activeFat) continue;
        CFatBuffer copy;
        ByteRanges copyLost;
        if (!read(&copy, inFat + fat * fatBytes, &copyLost) || copy.Size() != length) continue;
        std::vector<bool> copyMissing(length, false);
        for (const auto& range : copyLost)
            for (uint32_t i = range.first; i < range.second && i < length; ++i) copyMissing[i] = true;
        bool left = false;
        for (uint32_t i = 0; i < length; ++i) {
            if (!missing[i]) continue;
            if (copyMissing[i]) {
                left = true;
                continue;
            }
            bytes[i] = copy.Data()[i];
            missing[i] = false;
            gotAny = true;
        }
        if (!left) break;
    }
    if (!gotAny) return false;
    lost->clear();
    for (uint32_t i = 0; i < length; ++i) {
        if (!missing[i]) continue;
        if (!lost->empty() && lost->back().second == i)
            ++lost->back().second;
        else
            lost->emplace_back(i, i + 1);
    }
    buffer->CopyFrom(bytes.data(), length, offset);
    buffer->SetGeometry(&m_bootSector);
    return true;
}

CFatBuffer* CFat32Volume::NewBuffer(uint64_t offset, uint32_t length) {
    CFatBuffer* buffer = new CFatBuffer;
    if (!ReadBytes(buffer, offset, length)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

CVolumeDevice* NewFat32Volume() { return new CFat32Volume; }

CFat32Volume* GetFat32Volume(char letter, bool dropCache) {
    return static_cast<CFat32Volume*>(GetVolumeRegistry().Get(
        letter, VolumeKind::Fat32, dropCache ? VolumeRequest::kDropCache : VolumeRequest::kKeep, NewFat32Volume));
}
