// The recovery writer for NTFS: a file's name, size, attributes and times come
// from its FILE record, read again now; its data stream from the record's
// $DATA. A folder record becomes a folder holding every catalogue child; the
// catalogue's lost-files folder, which has no record, a folder of its orphans.
#pragma once

#include <cstdint>
#include <string>

#include "Recoverer.h"

class CMftRecord;
class CNtfsVolume;

class CNtfsRecoverer : public CRecoverer {
public:
    bool Recover(char drive, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                 RecoverFileCallback file, RecoverProgressCallback progress, NotifyCallback fileDone,
                 FileExistsCallback exists, void* user) override;
    uint32_t ReadToBuffer(char drive, uint32_t recordLow, uint32_t recordHigh, void** destination) override;

    // The lost-files folder, or any record.
    bool RecoverRecord(uint64_t position, const wchar_t* destination);
    // A file record, or (directory flag) a folder record. `alone`: its
    // record is the one record the request reads of the table (the file
    // asked for by itself), so it is read past the cache.
    bool RecoverFileRecord(uint64_t position, const wchar_t* destination, bool alone = false);
    bool RecoverDirectoryRecord(uint64_t position, const wchar_t* destination);
    // The folder under that name, then each catalogue child in it; a failed
    // child is logged and the next one follows, until g_bStopRecovery.
    bool RecoverChildren(uint64_t position, const wchar_t* destination, const std::wstring& name);

protected:
    CVolumeDevice* Device() const override;
    void UseDevice(CVolumeDevice* device) override;
    bool IsNtfs() const override { return true; }

private:
    // One child of a folder, after the check that the card is still the one
    // scanned, folded into the folder's verdict.
    void RecoverChild(uint64_t position, const wchar_t* destination, int* verdict);

    // The record at the position with its attribute list merged; null (with
    // ENGINE_ERR_READ_RECORD and the debug line) when it cannot be read.
    // *listRead (when given): false when an attribute list could not be read
    // or ended at a damaged entry. `alone` as CNtfsVolume::ReadRecordAlone.
    CMftRecord* ReadRecord(uint64_t position, const char* lineEnd, bool* listRead = nullptr, bool alone = false);

    // The size the drive's catalogue lists for the record; 0 when it lists none.
    uint64_t ListedSize(uint64_t position) const;

    CNtfsVolume* m_volume = nullptr;
    // The name the catalogue lists the next record read by RecoverFileRecord
    // under (UTF-8; empty: nothing to compare), taken by that read.
    std::string m_listedName;
};
