#include "ClusterChain.h"

#include "Fat32Volume.h"
#include "FatBuffer.h"
#include "VolumeDevice.h"

namespace {

constexpr uint32_t kLinkMask = 0x0FFFFFFF;  // FAT32 entries are 28-bit; the top 4 bits are reserved
constexpr uint32_t kFirstDataCluster = 2;

}  // namespace

bool IsNextClusterValue(uint32_t value) {
    return value >= kFirstDataCluster && value != 0x0FFFFFF8 && value != 0x0FFFFFFF && value < 0xFFFFFFF0;
}

CClusterChain::~CClusterChain() { FreeFatWindow(); }

void CClusterChain::FreeFatWindow() {
    delete m_fatWindow;
    m_fatWindow = nullptr;
}

void CClusterChain::LoadFatWindow(uint32_t cluster) {
    FreeFatWindow();
    m_fatWindow = new CFatBuffer;
    // A window that cannot be read stays empty; Next then ends the chain.
    m_volume->ReadBytes(m_fatWindow, m_volume->BootSector().FatEntryOffset(cluster), m_bytesPerCluster);
    m_windowStart = cluster;
    m_currentCluster = cluster;
}

bool CClusterChain::WindowHolds(uint32_t cluster) const {
    return m_fatWindow && cluster >= m_windowStart && cluster - m_windowStart < m_fatWindow->Size() / 4;
}

bool CClusterChain::Start(CFat32Volume* volume, uint32_t firstCluster) {
    if (!volume) return false;
    m_volume = volume;
    m_clusterCount = volume->BootSector().clusterCount;
    m_bytesPerCluster = volume->BootSector().bytesPerCluster;
    m_visited.Clear();
    if (firstCluster > m_clusterCount) return false;
    m_visited.Add(firstCluster);
    LoadFatWindow(firstCluster);
    return true;
}

bool CClusterChain::StartAtRoot(CFat32Volume* volume) {
    return volume && Start(volume, volume->BootSector().rootCluster);
}

bool CClusterChain::Next(uint32_t& cluster) {
    if (!m_volume || !IsNextClusterValue(cluster) || cluster >= m_clusterCount) return false;
    if (!WindowHolds(m_currentCluster)) {
        const uint32_t current = m_currentCluster;
        LoadFatWindow(current);
        if (!WindowHolds(current)) return false;
    }
    uint32_t value = 0;
    if (!m_fatWindow->ReadU32At((m_currentCluster - m_windowStart) * 4, &value)) return false;
    const uint32_t link = value & kLinkMask;
    // A link back into the walk is a loop: a chain on a sound volume visits each
    // of its clusters once.
    if (!IsNextClusterValue(link) || link >= m_clusterCount || m_visited.Contains(link)) {
        cluster = value;
        return false;
    }
    m_visited.Add(link);
    m_currentCluster = link;
    cluster = link;
    return true;
}

bool CClusterChain::ReadCluster(uint32_t cluster, uint32_t length, DataChunkCallback callback, void* context) {
    // Clusters 0 and 1 have no data: their offsets fall in the FAT region.
    if (!m_volume || !callback || cluster < kFirstDataCluster) return false;
    CFatBuffer data;
    if (!m_volume->ReadBytes(&data, static_cast<uint64_t>(m_volume->BootSector().ClusterToOffset(cluster)),
                             m_bytesPerCluster))
        return false;
    if (!callback(data.Data(), length < m_bytesPerCluster ? length : m_bytesPerCluster, context)) {
        g_bStopRecovery = 1;
        return false;
    }
    return true;
}

bool CClusterChain::ReadRun(uint32_t first, uint32_t count, uint32_t length, DataChunkCallback callback,
                            void* context) {
    if (count == 1) return ReadCluster(first, length, callback, context);
    const uint32_t bytes = count * m_bytesPerCluster;
    if (m_runBuffer.size() < bytes) m_runBuffer.resize(bytes);
    uint32_t got = 0;
    if (m_volume->ReadVolume(static_cast<uint64_t>(m_volume->BootSector().ClusterToOffset(first)), m_runBuffer.data(),
                             bytes, &got) &&
        got == bytes) {
        if (!callback(m_runBuffer.data(), length, context)) {
            g_bStopRecovery = 1;
            return false;
        }
        return true;
    }
    // The run cannot be read whole (the device ends inside it, or a sector is
    // bad): cluster by cluster, so that every cluster before the first one
    // missing is still handed on.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rest = length - i * m_bytesPerCluster;
        if (!ReadCluster(first + i, rest < m_bytesPerCluster ? rest : m_bytesPerCluster, callback, context))
            return false;
    }
    return true;
}

bool CClusterChain::ReadFileData(CFat32Volume* volume, uint64_t firstSector, uint32_t size,
                                 DataChunkCallback callback, void* context) {
    if (!volume || !callback || firstSector == 0 || size == 0) return false;
    const CFat32BootSector& boot = volume->BootSector();
    if (boot.sectorsPerCluster == 0 || boot.bytesPerCluster == 0) return false;
    // A first sector before the data area would be cluster 0 or 1: the file has
    // no data of its own there.
    if (firstSector < boot.firstDataSector) return false;
    const uint64_t index = (firstSector - boot.firstDataSector) / boot.sectorsPerCluster;
    if (index > 0xFFFFFFFFull - kFirstDataCluster) return false;
    const uint32_t first = static_cast<uint32_t>(index + kFirstDataCluster);
    if (!Start(volume, first)) return false;

    const uint32_t chunks = static_cast<uint32_t>((static_cast<uint64_t>(size) + m_bytesPerCluster - 1) /
                                                  m_bytesPerCluster);
    // Clusters that follow each other on the disk go out together, up to a
    // read unit: a 512-byte-cluster volume costs its reader and the progress
    // behind it the same as one of 64 KiB clusters.
    const uint32_t runLimit =
        m_bytesPerCluster >= CVolumeDevice::kUnitSize ? 1 : CVolumeDevice::kUnitSize / m_bytesPerCluster;
    uint32_t runFirst = first;
    uint32_t runCount = 1;
    uint32_t left = size;  // bytes not yet handed on
    auto flush = [&]() {
        const uint64_t whole = static_cast<uint64_t>(runCount) * m_bytesPerCluster;
        const uint32_t length = whole < left ? static_cast<uint32_t>(whole) : left;
        if (!ReadRun(runFirst, runCount, length, callback, context)) return false;
        left -= length;
        return true;
    };
    auto add = [&](uint32_t cluster) {
        if (cluster == runFirst + runCount && runCount < runLimit) {
            ++runCount;
            return true;
        }
        if (!flush()) return false;
        runFirst = cluster;
        runCount = 1;
        return true;
    };

    uint32_t done = 1;
    uint32_t cluster = first;
    while (done < chunks && Next(cluster)) {
        if (!add(cluster)) return false;
        ++done;
    }
    // The chain ended early (as a deleted file's does): the data go on in the
    // clusters that follow the last one reached.
    for (uint32_t next = m_currentCluster; done < chunks; ++done) {
        if (next + 1ull >= m_clusterCount) {  // past the volume: what came before still goes out
            flush();
            return false;
        }
        ++next;
        if (!add(next)) return false;
    }
    return flush();
}
