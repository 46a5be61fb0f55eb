// FILE records: the input is the master file table of a small volume (1 KiB
// records, 4 KiB clusters), laid behind a boot sector the harness writes. Each
// record is read with its fix-up, its attributes are parsed, its attribute list
// is followed through the other records, and its data are streamed (runs,
// sparse and LZNT1-compressed) into a bounded sink; it is read again with only
// the names and first $DATA piece its list places elsewhere, as the quick scan
// does, and the records are paired with their extension records as the deep
// scan does. The scans' own reader of the same bytes (CFileInfoReader) must
// give what the full parse gives whenever it answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "ExtensionNames.h"
#include "FileInfoReader.h"
#include "MemoryVolume.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsBuffer.h"
#include "NtfsVolume.h"

namespace {
constexpr size_t kCluster = 4096;
constexpr size_t kRecord = 1024;
constexpr size_t kMftLcn = 1;
constexpr size_t kVolumeClusters = 64;

bool Same(const NtfsFileInfo& a, const NtfsFileInfo& b) {
    return std::wcscmp(a.name, b.name) == 0 && a.size == b.size && a.created == b.created &&
           a.modified == b.modified && a.accessed == b.accessed && a.flags == b.flags &&
           a.parentReference == b.parentReference && a.recordNumber == b.recordNumber &&
           a.firstSector == b.firstSector;
}

// What a record lends or keeps for the deep scan's pairing, as the reader and
// the full parse see it.
bool SameFacts(const NtfsScanRow& a, const NtfsScanRow& b) {
    return a.hasName == b.hasName && (!a.hasName || (std::wcscmp(a.info.name, b.info.name) == 0 &&
                                                     a.info.parentReference == b.info.parentReference &&
                                                     a.info.flags == b.info.flags)) &&
           a.hasData == b.hasData && a.info.size == b.info.size && a.info.firstSector == b.info.firstSector &&
           a.dataNamed == b.dataNamed && a.baseReference == b.baseReference && a.sequenceNumber == b.sequenceNumber &&
           a.recordFlags == b.recordFlags && a.info.recordNumber == b.info.recordNumber;
}

// The reader's answer for the record's bytes against the full parse's.
void CheckReader(CNtfsVolume& volume, uint64_t position, const CMftRecord* record, CExtensionNames* pairing) {
    const CNtfsBootSector& g = volume.BootSector();
    const uint8_t* bytes = volume.MapRange(position << g.recordShift, g.recordSize);
    if (!bytes) return;
    std::vector<uint8_t> copy(bytes, bytes + g.recordSize);
    NtfsScanRow row{};
    const CFileInfoReader::Result result = CFileInfoReader::Read(copy.data(), g.recordSize, position, g, &row);
    std::unique_ptr<NtfsFileInfo> info(record ? record->GetFileInfo() : nullptr);
    if (result == CFileInfoReader::kNoRow && info) std::abort();
    if (result == CFileInfoReader::kRow && (!info || !Same(row.info, *info) || row.recordFlags != record->flags))
        std::abort();
    if (result == CFileInfoReader::kListed || result == CFileInfoReader::kExtension) {
        NtfsScanRow full{};
        if (!record || !record->GetScanFacts(&full) || !SameFacts(row, full)) std::abort();
        if ((result == CFileInfoReader::kExtension) != (full.baseReference != 0)) std::abort();
        if (result == CFileInfoReader::kListed) {
            if (!full.hasStandardInformation || row.info.created != full.info.created ||
                row.info.modified != full.info.modified || row.info.accessed != full.info.accessed)
                std::abort();
            pairing->AddBase(row, position, row.info.recordNumber);
        } else {
            pairing->AddExtension(row, row.info.recordNumber);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (kVolumeClusters - kMftLcn) * kCluster) return 0;
    std::vector<uint8_t> image(kVolumeClusters * kCluster, 0);
    std::memcpy(image.data(), "\xEB\x52\x90NTFS    ", 11);
    Put16(image, 0x0B, 512);
    image[0x0D] = 8;
    Put64(image, 0x28, kVolumeClusters * 8 - 1);
    Put64(image, 0x30, kMftLcn);
    Put64(image, 0x38, 2);
    image[0x40] = 0xF6;  // 2^10-byte records
    image[0x44] = 1;
    Put16(image, 0x1FE, 0xAA55);
    std::memcpy(image.data() + kMftLcn * kCluster, data, size);
    MemoryVolume<CNtfsVolume> volume(std::move(image));
    if (!volume.ReadBootSector(0)) return 0;
    const uint64_t first = kMftLcn * kCluster / kRecord;
    CExtensionNames pairing;
    for (uint64_t i = 0; i < (size + kRecord - 1) / kRecord && i < 8; ++i) {
        std::unique_ptr<CMftRecord> record(volume.ReadRecord(first + i));
        CheckReader(volume, first + i, record.get(), &pairing);
        if (!record) continue;
        // The quick scan's way: only the names and first $DATA piece the
        // attribute list places in extension records.
        std::unique_ptr<CMftRecord> named(volume.ReadRecord(first + i));
        named->attributes.LoadListedNames(&volume);
        std::unique_ptr<NtfsFileInfo>(named->GetFileInfo());
        record->attributes.LoadAttributeList(&volume);
        std::unique_ptr<NtfsFileInfo>(record->GetFileInfo());
        ChunkSink sink;
        record->StreamData(&volume, ChunkSink::Take, &sink);
        if (CNtfsAttribute* data = record->attributes.Find(0x80)) {
            CNtfsBuffer value;
            if (data->realSize < (1u << 20)) data->ReadData(&volume, &value);
        }
    }
    // The deep scan's way: base records and extension records paired.
    pairing.Flush([](const NtfsFileInfo& info, uint16_t, uint64_t, uint64_t) {
        if (std::wcslen(info.name) == 0) std::abort();
    });
    return 0;
}
