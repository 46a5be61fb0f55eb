#include "ClusterChain.h"

#include <cstring>

#include "Fat32Volume.h"
#include "FatBuffer.h"
#include "VolumeDevice.h"

namespace {

constexpr uint32_t kLinkMask = 0x0FFFFFFF;  // FAT32 entries are 28-bit; the top 4 bits are reserved
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kEndMarks = 0x0FFFFFF8;  // 0x0FFFFFF8 to 0x0FFFFFFF end a chain

}  // namespace

bool IsNextClusterValue(uint32_t value) {
    return value >= kFirstDataCluster && value != 0x0FFFFFF8 && value != 0x0FFFFFFF && value < 0xFFFFFFF0;
}

CClusterChain::~CClusterChain() { FreeFatWindow(); }

void CClusterChain::FreeFatWindow() {
    delete m_fatWindow;
    m_fatWindow = nullptr;
    delete m_mirrorWindow;
    m_mirrorWindow = nullptr;
    m_fatLost.clear();
    m_mirrorLost.clear();
}

void CClusterChain::LoadFatWindow(uint32_t cluster) {
    FreeFatWindow();
    m_fatWindow = new CFatBuffer;
    const CFat32BootSector& boot = m_volume->BootSector();
    // A window that cannot be read stays empty; Next then ends the chain. A
    // bad sector in it costs only the entries it holds, and only where the
    // other FAT cannot give them either.
    m_volume->ReadFatEntries(m_fatWindow, cluster, m_bytesPerCluster, &m_fatLost, m_alone);
    if (m_checkMirror) {
        // A second FAT that cannot be read says nothing against the first.
        const uint64_t fatBytes = static_cast<uint64_t>(boot.sectorsPerFat) << boot.sectorShift;
        const uint64_t offset = boot.FatEntryOffset(cluster) + fatBytes;
        m_mirrorWindow = new CFatBuffer;
        if (m_alone)
            m_volume->ReadBytesPastCache(m_mirrorWindow, offset, m_bytesPerCluster, &m_mirrorLost);
        else
            m_volume->ReadBytes(m_mirrorWindow, offset, m_bytesPerCluster, &m_mirrorLost);
    }
    m_windowStart = cluster;
    m_currentCluster = cluster;
}

bool CClusterChain::WindowHolds(uint32_t cluster) const {
    return m_fatWindow && cluster >= m_windowStart && cluster - m_windowStart < m_fatWindow->Size() / 4;
}

void CClusterChain::Begin(CFat32Volume* volume, uint32_t firstCluster, uint32_t clusterEnd) {
    const bool sameVolume = volume == m_volume;
    m_volume = volume;
    m_clusterCount = clusterEnd;
    m_bytesPerCluster = volume->BootSector().bytesPerCluster;
    m_visited.Clear();
    m_visited.Add(firstCluster);
    // A window of the same volume's FAT read for this walk's first cluster
    // (by the weighing of its owners) serves again, its second FAT's too
    // where the walk compares them.
    if (sameVolume && WindowHolds(firstCluster) && (!m_checkMirror || m_mirrorWindow)) {
        m_currentCluster = firstCluster;
        return;
    }
    LoadFatWindow(firstCluster);
}

bool CClusterChain::Start(CFat32Volume* volume, uint32_t firstCluster) {
    if (!volume) return false;
    m_checkMirror = false;
    if (firstCluster > volume->BootSector().clusterCount) return false;
    Begin(volume, firstCluster, volume->BootSector().clusterCount);
    return true;
}

bool CClusterChain::StartInData(CFat32Volume* volume, uint32_t firstCluster) {
    if (!volume) return false;
    m_checkMirror = false;
    if (firstCluster >= volume->DataClusterEnd()) return false;
    Begin(volume, firstCluster, volume->DataClusterEnd());
    return true;
}

bool CClusterChain::StartAtRoot(CFat32Volume* volume) {
    return volume && Start(volume, volume->BootSector().rootCluster);
}

void CClusterChain::CompareMirror(uint32_t value) {
    if (!m_mirrorWindow || m_mirrorWindow->Size() != m_fatWindow->Size()) return;
    uint32_t mirror = 0;
    const uint32_t at = (m_currentCluster - m_windowStart) * 4;
    if (RangesMeet(m_mirrorLost, at, 4) || !m_mirrorWindow->ReadU32At(at, &mirror)) return;
    const uint32_t a = value & kLinkMask, b = mirror & kLinkMask;
    // Writers differ in the end mark they use, never between their two FATs;
    // any two end marks still say the same.
    if (a != b && !(a >= kEndMarks && b >= kEndMarks)) m_mirrorDiffers = true;
}

bool CClusterChain::Next(uint32_t& cluster) {
    if (!m_volume || !IsNextClusterValue(cluster) || cluster >= m_clusterCount) return false;
    if (!WindowHolds(m_currentCluster)) {
        const uint32_t current = m_currentCluster;
        LoadFatWindow(current);
        if (!WindowHolds(current)) return false;
    }
    uint32_t value = 0;
    const uint32_t at = (m_currentCluster - m_windowStart) * 4;
    if (RangesMeet(m_fatLost, at, 4) || !m_fatWindow->ReadU32At(at, &value)) return false;
    if (m_checkMirror) CompareMirror(value);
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

bool CClusterChain::EndsHere() {
    uint32_t value = m_currentCluster;
    return !Next(value) && (value & kLinkMask) >= kEndMarks;
}

bool CClusterChain::FatLink(uint32_t cluster, uint32_t* link) {
    if (!WindowHolds(cluster)) LoadFatWindow(cluster);
    const uint32_t at = (cluster - m_windowStart) * 4;
    uint32_t value = 0;
    if (!WindowHolds(cluster) || RangesMeet(m_fatLost, at, 4) || !m_fatWindow->ReadU32At(at, &value)) return false;
    *link = value & kLinkMask;
    return true;
}

bool CClusterChain::Hand(const uint8_t* data, uint32_t length, DataChunkCallback callback, void* context) {
    if (callback(data, length, context)) return true;
    g_bStopRecovery = 1;
    return false;
}

bool CClusterChain::ReadCluster(uint32_t cluster, uint32_t length, DataChunkCallback callback, void* context) {
    // Clusters 0 and 1 have no data: their offsets fall in the FAT region.
    if (!m_volume || !callback || cluster < kFirstDataCluster) return false;
    CFatBuffer data;
    if (!m_volume->ReadBytes(&data, static_cast<uint64_t>(m_volume->BootSector().ClusterToOffset(cluster)),
                             m_bytesPerCluster))
        return false;
    return Hand(data.Data(), length < m_bytesPerCluster ? length : m_bytesPerCluster, callback, context);
}

void CClusterChain::Salvage(uint64_t offset, uint8_t* out, uint32_t length, uint32_t handed) {
    // A bad spot or the device's end: every sector around it that still reads
    // is kept (a failed cluster read sector by sector), the rest are zeros.
    uint32_t firstLost = length;
    ByteRanges lost;
    if (!m_volume->ReadSalvaged(offset, out, length, m_bytesPerCluster, &firstLost, &lost)) {
        std::memset(out, 0, length);
        m_state = FileDataState::kVolumeGone;
        return;
    }
    if (firstLost < length) m_state = FileDataState::kDamaged;
    m_lostBytes += RangeBytesBefore(lost, handed);
}

bool CClusterChain::ReadRun(uint32_t first, uint32_t count, uint32_t length, DataChunkCallback callback,
                            void* context) {
    const uint64_t offset = static_cast<uint64_t>(m_volume->BootSector().ClusterToOffset(first));
    const uint32_t bytes = count * m_bytesPerCluster;
    if (count == 1 && !m_oneClusterAlone) {
        // Through the cache: the clusters of a fragmented file often lie close.
        CFatBuffer data;
        if (m_volume->ReadBytes(&data, offset, m_bytesPerCluster)) return Hand(data.Data(), length, callback, context);
    }
    if (m_runBuffer.size() < bytes) m_runBuffer.resize(bytes);
    uint32_t got = 0;
    if ((count > 1 || m_oneClusterAlone) && m_volume->ReadVolume(offset, m_runBuffer.data(), bytes, &got) &&
        got == bytes)
        return Hand(m_runBuffer.data(), length, callback, context);
    // Not all of it could be read. A medium taken out or swapped fails here
    // too: only a volume still there makes the missing bytes damage.
    if (!m_volume->StillAnswers(true)) {
        m_state = FileDataState::kVolumeGone;
        return false;
    }
    Salvage(offset, m_runBuffer.data(), bytes, length);
    return Hand(m_runBuffer.data(), length, callback, context);
}

bool CClusterChain::ReadFileData(CFat32Volume* volume, uint64_t firstSector, uint32_t size,
                                 DataChunkCallback callback, void* context, bool live) {
    m_state = FileDataState::kSound;
    m_checkMirror = false;
    m_mirrorDiffers = false;
    m_lostBytes = 0;
    m_handedBytes = 0;
    if (!volume || !callback || size == 0) return false;
    const CFat32BootSector& boot = volume->BootSector();
    if (boot.sectorsPerCluster == 0 || boot.bytesPerCluster == 0) return false;
    m_oneClusterAlone = m_alone && size <= boot.bytesPerCluster;
    // A first sector before the data area would be cluster 0 or 1, and one
    // past the volume's last cluster holds nothing: the entry's data cannot
    // lie where it says.
    const uint32_t end = volume->DataClusterEnd();
    const uint64_t index = firstSector < boot.firstDataSector
                               ? ~uint64_t(0)
                               : (firstSector - boot.firstDataSector) / boot.sectorsPerCluster;
    if (firstSector == 0 || end <= kFirstDataCluster || index >= end - kFirstDataCluster) {
        m_state = FileDataState::kDamaged;
        return false;
    }
    const uint32_t first = static_cast<uint32_t>(index + kFirstDataCluster);
    m_checkMirror = live && boot.fatCount >= 2 && boot.fatsMirrored;
    Begin(volume, first, end);

    // The chain may go on at any cluster of the volume (a writer that reached
    // the volume's end goes on at its start): each cluster is checked against
    // the volume's end as it is reached, along the chain and after it, never
    // the room between the first cluster and the end.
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
        const uint32_t part = whole < left ? static_cast<uint32_t>(whole) : left;
        m_handedBytes += part;
        if (!ReadRun(runFirst, runCount, part, callback, context)) return false;
        left -= part;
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
    // A live file's chain holds all of its clusters and ends there, in both
    // FATs alike; where it does not, what follows is a guess.
    if (live && (done < chunks || !EndsHere() || m_mirrorDiffers)) m_state = FileDataState::kDamaged;
    // The chain ended early (as a deleted file's does): the data go on in the
    // clusters that follow the last one reached, up to the volume's end.
    for (uint32_t next = m_currentCluster; done < chunks; ++done) {
        if (next + 1ull >= end) {
            m_state = FileDataState::kDamaged;
            break;
        }
        ++next;
        if (!add(next)) return false;
    }
    if (!flush()) return false;
    return m_state == FileDataState::kSound && left == 0;
}
