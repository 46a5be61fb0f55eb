// The FAT32 boot sector and the walks it steers: the input is the start of a
// volume. The chain from the root cluster is followed through the FAT and a
// file's data read from a cluster, both into bounded work.
#include <cstddef>
#include <cstdint>

#include "ClusterChain.h"
#include "Fat32Volume.h"
#include "MemoryVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryVolume<CFat32Volume> volume(std::vector<uint8_t>(data, data + size));
    if (!volume.ReadBootSector(0)) return 0;
    const CFat32BootSector& boot = volume.BootSector();
    CClusterChain chain;
    uint32_t cluster = boot.rootCluster;
    if (chain.StartAtRoot(&volume))
        for (int steps = 0; steps < 1000 && chain.Next(cluster); ++steps) {
        }
    ChunkSink sink;
    CClusterChain reader;
    reader.ReadFileData(&volume, boot.firstDataSector, 3 * boot.bytesPerCluster + 5, ChunkSink::Take, &sink);
    return 0;
}
