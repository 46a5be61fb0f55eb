// RecoverEntry and ReadEntryData: a recoverer of the volume's kind for one call.
#include <memory>

#include "Engine.h"
#include "Fat32Recoverer.h"
#include "NtfsRecoverer.h"
#include "RecoveryLookups.h"
#include "ScannedIdentity.h"
#include "ScannedVolume.h"
#include "VolumeDevice.h"
#include "VolumeIdentity.h"

namespace {

uint64_t Record(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

std::unique_ptr<CRecoverer> NewRecoverer(bool isNTFS) {
    if (isNTFS) return std::unique_ptr<CRecoverer>(new CNtfsRecoverer);
    return std::unique_ptr<CRecoverer>(new CFat32Recoverer);
}

}  // namespace

bool RecoverEntry(char drive, bool isNTFS, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                  RecoverStartCallback start, RecoverFileCallback file, RecoverProgressCallback progress,
                  NotifyCallback fileDone, FileExistsCallback exists, void* user) {
    g_bStopRecovery = 0;
    // Nothing is announced, read or written for a row of another volume.
    CVolumeDevice* checked = nullptr;
    if (!IsScannedVolumeThere(drive, isNTFS, &checked)) {
        SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
        return false;
    }
    std::unique_ptr<CRecoverer> recoverer = NewRecoverer(isNTFS);
    if (!recoverer) return false;
    recoverer->SetCheckedDevice(checked);
    if (start) start(CountFilesToRecover(drive, Record(recordLow, recordHigh)), user);
    return recoverer->Recover(drive, recordLow, recordHigh, destination, file, progress, fileDone, exists, user);
}

uint32_t ReadEntryData(char drive, bool isNTFS, uint32_t recordLow, uint32_t recordHigh, void** destination) {
    // The caller sizes its memory by the row's size; the copy never goes beyond
    // it, and an entry whose size the result cannot count is refused.
    FatEntryInfo row;
    if (!QueryRowByRecord(drive, Record(recordLow, recordHigh), &row) || row.size > 0xFFFFFFFFull) return 0;
    CVolumeDevice* checked = nullptr;
    if (!IsScannedVolumeThere(drive, isNTFS, &checked)) {
        SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
        return 0;
    }
    // The row's own metadata are read back from the medium, not from blocks
    // cached before a card with the same boot sector went in.
    if (checked) checked->TrimCache(0);
    std::unique_ptr<CRecoverer> recoverer = NewRecoverer(isNTFS);
    if (!recoverer) return 0;
    recoverer->SetCopyLimit(row.size);
    return recoverer->ReadToBuffer(drive, recordLow, recordHigh, destination);
}

bool CheckScannedVolume(char drive, bool isNTFS) {
    if (IsScannedVolumeThere(drive, isNTFS)) return true;
    SetLastErrorCode(ENGINE_ERR_VOLUME_CHANGED);
    return false;
}

bool GetScannedVolumeKind(char drive, bool* isNTFS) {
    VolumeKind kind = VolumeKind::Ntfs;
    if (!BootSectorKind(ScannedVolumeOf(drive), &kind)) return false;
    if (isNTFS) *isNTFS = kind == VolumeKind::Ntfs;
    return true;
}
