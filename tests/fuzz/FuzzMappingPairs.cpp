// Mapping pairs (data runs): the input's first byte picks a compression unit,
// the rest is decoded as a run list and streamed, plainly or as compressed
// units, from a volume that holds the input itself, into a bounded sink.
#include <cstddef>
#include <cstdint>

#include "DataRunList.h"
#include "MemoryVolume.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const uint8_t unit = data[0] & 7;
    std::vector<uint8_t> image(16 * 4096, 0);
    std::memcpy(image.data(), "\xEB\x52\x90NTFS    ", 11);
    Put16(image, 0x0B, 512);
    image[0x0D] = 1;  // 512-byte clusters: small runs reach real bytes
    Put64(image, 0x28, image.size() / 512 - 1);
    Put64(image, 0x30, 4);
    Put64(image, 0x38, 8);
    image[0x40] = 2;
    image[0x44] = 8;
    std::memcpy(image.data() + 4096, data, size < image.size() - 4096 ? size : image.size() - 4096);
    MemoryVolume<CNtfsVolume> volume(std::move(image));
    if (!volume.ReadBootSector(0)) return 0;
    CNtfsBuffer bytes;
    bytes.CopyFrom(data + 1, static_cast<uint32_t>(size - 1), 0);
    CDataRunList runs;
    runs.Decode(&bytes);
    const uint64_t clusters = runs.TotalClusters();
    const uint64_t length = clusters < (1u << 9) ? clusters * 512 : (1u << 18);
    ChunkSink plain, packed;
    runs.Stream(&volume, length, ChunkSink::Take, &plain);
    runs.StreamCompressed(&volume, length, unit, ChunkSink::Take, &packed);
    CNtfsBuffer all;
    runs.ReadAll(&volume, &all, length < (1u << 16) ? length : (1u << 16), 0);
    return 0;
}
