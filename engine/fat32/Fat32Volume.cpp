#include "Fat32Volume.h"

#include <algorithm>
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

// What two sorted lists of disjoint byte ranges both cover.
ByteRanges CommonRanges(const ByteRanges& a, const ByteRanges& b) {
    ByteRanges common;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        const uint32_t from = a[i].first > b[j].first ? a[i].first : b[j].first;
        const uint32_t to = a[i].second < b[j].second ? a[i].second : b[j].second;
        if (from < to) common.emplace_back(from, to);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    return common;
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
    std::vector<uint8_t> bytes(length, 0);
    if (readInUse)
        std::memcpy(bytes.data(), buffer->Data(), length);
    else
        lost->assign(1, {0, length});
    std::sort(lost->begin(), lost->end());
    const uint64_t fatBytes = static_cast<uint64_t>(boot.sectorsPerFat) << boot.sectorShift;
    const uint64_t inFat = offset - static_cast<uint64_t>(boot.activeFat) * fatBytes;
    for (uint32_t fat = 0; fat < boot.fatCount && !lost->empty(); ++fat) {
        if (fat == boot.activeFat) continue;
        CFatBuffer copy;
        ByteRanges copyLost;
        if (!read(&copy, inFat + fat * fatBytes, &copyLost) || copy.Size() != length) continue;
        // The copy's own lost sectors are zeros in it, as they are here.
        for (const auto& range : *lost)
            std::memcpy(bytes.data() + range.first, copy.Data() + range.first, range.second - range.first);
        std::sort(copyLost.begin(), copyLost.end());
        *lost = CommonRanges(*lost, copyLost);
    }
    if (!readInUse && lost->size() == 1 && lost->front().first == 0 && lost->front().second == length) return false;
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
