// The NTFS boot sector and what the volume derives from it: the input is the
// start of a volume (its boot sector first). Parsing maps the master file table
// through its record; the walk over the table's ranges and the device's end follow.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "MemoryVolume.h"
#include "MftIterator.h"
#include "MftRecord.h"
#include "NtfsVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryVolume<CNtfsVolume> volume(std::vector<uint8_t>(data, data + size));
    if (!volume.ReadBootSector(0)) return 0;
    const CNtfsBootSector& g = volume.BootSector();
    volume.UnitsOnDevice(g.totalClusters, g.clusterShift);
    CMftIterator mft(&volume);
    uint64_t first = 0, count = 0;
    bool readable = false;
    int ranges = 0;
    for (bool more = mft.FirstRange(&first, &count, &readable); more && ranges < 8;
         more = mft.NextRange(&first, &count, &readable), ++ranges) {
        for (uint64_t i = 0; readable && i < count && i < 4; ++i) {
            std::unique_ptr<CMftRecord> record(volume.ReadRecord(first + i));
            if (record) std::unique_ptr<NtfsFileInfo>(record->GetFileInfo());
        }
    }
    for (uint64_t n = 0; n < 4; ++n) std::unique_ptr<CMftRecord>(volume.ReadRecordByNumber(n));
    return 0;
}
