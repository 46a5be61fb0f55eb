#include "NtfsRecoverer.h"

#include <cwchar>
#include <memory>
#include <vector>

#include "AttributeContent.h"
#include "CatalogueText.h"
#include "DataRun.h"
#include "DataRunList.h"
#include "MftRecord.h"
#include "NtfsAttribute.h"
#include "NtfsClusterBitmap.h"
#include "VolumePlaces.h"
#include "NtfsVolume.h"
#include "OutputName.h"
#include "RecoveryLookups.h"
#include "ScannedIdentity.h"
#include "TextHelpers.h"

namespace {

constexpr uint32_t kStandardInformation = 0x10;
constexpr uint32_t kFileName = 0x30;  // $FILE_NAME
constexpr uint32_t kData = 0x80;  // $DATA

uint64_t Position(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

std::string PositionText(uint64_t position) {
    return HexText64(static_cast<uint32_t>(position), static_cast<uint32_t>(position >> 32));
}

// A nameless record is named by its position.
std::wstring NameOf(const std::wstring& name, uint64_t position) { return OutputName(name, PositionText(position)); }

// Whether the file has data the record cannot show: its $DATA lay in a torn
// stride, or in an extension record that an attribute list names (or could
// have named, when the list cannot be read).
bool DataLost(CMftRecord& record, bool listRead) {
    if (record.attributes.Find(kData)) return false;
    return record.LostBytesInUse() || !listRead || record.attributes.ListNames(kData);
}

// Whether the $DATA declares bytes of which nothing can lie on the volume: a
// size no volume holds (see CNtfsAttribute::StreamedSize) with no run that
// places a cluster, which streams nothing at all.
bool NothingPlaced(CMftRecord& record, CNtfsVolume* volume) {
    const CNtfsAttribute* data = record.attributes.Find(kData);
    return data && data->nonResident && data->realSize != 0 && data->StreamedSize(volume->BootSector()) == 0;
}

// Whether what the record says of its file may be short or stale: attributes
// lost with a torn stride, or a first sector kept although torn.
bool RecordDoubtful(const CMftRecord& record) { return record.LostBytesInUse() || record.FirstSectorTorn(); }

// The bytes the $DATA stream hands on (CNtfsAttribute::StreamedSize).
uint64_t DataSize(CMftRecord& record, CNtfsVolume* volume) {
    const CNtfsAttribute* data = record.attributes.Find(kData);
    if (!data) return 0;
    return data->nonResident ? data->StreamedSize(volume->BootSector()) : data->valueLength;
}

// The bytes at the start of the $DATA stream that its map gives as holes
// (sparse runs; whole units of a compressed value): zeros of the file's own,
// handed on before any cluster is read.
uint64_t LeadingHoles(CMftRecord& record, CNtfsVolume* volume) {
    const CNtfsAttribute* data = record.attributes.Find(kData);
    if (!data || !data->nonResident) return 0;
    const CNtfsBootSector& g = volume->BootSector();
    uint64_t clusters = 0;
    for (ListNode* n = data->runs.HeadNode(); n; n = n->next) {
        const DataRun& run = *static_cast<const DataRun*>(n->element);
        if (!run.sparse) break;
        clusters = run.length > ~uint64_t(0) - clusters ? ~uint64_t(0) : clusters + run.length;
    }
    if (data->IsCompressed() && data->compressionUnit < 16) clusters &= ~((uint64_t(1) << data->compressionUnit) - 1);
    if (g.clusterShift >= 64 || clusters > (~uint64_t(0) >> g.clusterShift)) return ~uint64_t(0);
    return clusters << g.clusterShift;
}

// The file's attribute bits as the system keeps them current: in
// $STANDARD_INFORMATION. The copy in $FILE_NAME is refreshed only when the name
// changes, so a file made hidden after it was named shows no hidden bit there.
uint32_t AttributesOf(CMftRecord& record, const NtfsFileInfo& info) {
    const CNtfsAttribute* si = record.attributes.Find(kStandardInformation);
    // The content of a $STANDARD_INFORMATION attribute is made for its type.
    const auto* content = si && si->type == kStandardInformation
                              ? static_cast<const CStandardInformationContent*>(si->Content())
                              : nullptr;
    return content ? content->fileAttributes : info.flags;
}

// Whether the record bears the sequence number it bore when the scan listed
// it (true when none was remembered): a record freed and used again since, or
// a clone's record at the same place, bears another.
bool SameSequence(char drive, const CMftRecord& record) {
    const CScannedIdentity* identity = ScannedIdentityOf(drive);
    uint16_t scanned = 0;
    return !identity || !identity->SequenceAt(record.position, &scanned) || scanned == record.sequenceNumber;
}

// Whether the record still holds the file the catalogue lists at its place:
// the listed name (UTF-8, as the catalogue keeps it) is one of its names. A
// record with no name to compare (none decoded, or some lost with an
// unreadable attribute list) proves nothing, nor does a row listed nameless.
bool HoldsListedName(CMftRecord& record, const std::string& listed, bool listRead) {
    if (listed.empty() || !listRead) return true;
    bool named = false;
    std::string name;
    for (ListNode* n = record.attributes.HeadNode(); n; n = n->next) {
        const CNtfsAttribute* a = static_cast<const CNtfsAttribute*>(n->element);
        if (a->type != kFileName || !a->Content()) continue;
        const wchar_t* text = static_cast<const CFileNameContent*>(a->Content())->name;
        platform::WideToUtf8(text, std::wcslen(text), &name);
        if (name == listed) return true;
        named = true;
    }
    return !named;
}

// The record at a position as the scan read it: where the scan gathered it
// from other clusters than the map gives (a record that begins in one run of
// the table and ends where a damaged map does not say), from those, so that
// its data are the ones listed; else through the map, alone past the cache or
// through it.
CMftRecord* ReadAsScanned(char drive, CNtfsVolume* volume, uint64_t position, bool alone) {
    const CScannedIdentity* identity = ScannedIdentityOf(drive);
    uint32_t first = 0;
    uint64_t rest = 0;
    if (identity && identity->GatheredAt(position, &first, &rest))
        return volume->ReadGatheredRecord(position, first, rest);
    return alone ? volume->ReadRecordAlone(position) : volume->ReadRecord(position);
}

// Whether a deleted file's clusters went to another file since: its bytes
// there are that file's.
bool ClustersTakenAgain(char drive, CNtfsVolume* volume, CMftRecord& record) {
    return !(record.flags & CMftRecord::kFlagInUse) && DataClustersMarkedInUse(drive, volume, record);
}

// Whether the scan listed the record as another volume's (an id of its own,
// CRowIdRule::Foreign: kept in an image stored as a file), and its data are
// not all in the record itself: its runs name the other volume's clusters,
// so the bytes read at them here are not its own. A row the scan listed
// under a number of this volume's table is read as that file's.
bool ForeignData(char drive, CMftRecord& record, CNtfsVolume* volume) {
    uint64_t id = 0;
    if (!QueryRowId(drive, record.position, &id) || id < CRowIdRule::kFirstUnnumberedId) return false;
    CVolumePlaces places(*volume);
    if (!CRowIdRule::Foreign(places, {record.position, record.HasRecordNumberField(), record.recordNumber, 0, nullptr}))
        return false;
    CAttributeCollection data = record.attributes.SelectByType(0x80);  // $DATA
    for (void* a = data.First(); a; a = data.Next())
        if (static_cast<CNtfsAttribute*>(a)->nonResident) return true;
    return false;
}

}  // namespace

bool CNtfsRecoverer::Recover(char drive, uint32_t recordLow, uint32_t recordHigh, const wchar_t* destination,
                             RecoverFileCallback file, RecoverProgressCallback progress, NotifyCallback fileDone,
                             FileExistsCallback exists, void* user) {
    if (!exists || !CheckDestination(destination)) return false;
    m_volume = static_cast<CNtfsVolume*>(TakeCheckedDevice());
    if (!m_volume) m_volume = GetNtfsVolume(drive, true);
    if (!m_volume) return false;
    KeepCallbacks(drive, file, progress, fileDone, exists, user);
    return RecoverRecord(Position(recordLow, recordHigh), destination);
}

CMftRecord* CNtfsRecoverer::ReadRecord(uint64_t position, const char* lineEnd, bool* listRead, bool alone) {
    CMftRecord* record = nullptr;
    if (m_volume) record = ReadAsScanned(m_drive, m_volume, position, alone);
    if (!record) {
        SetLastErrorCode(ENGINE_ERR_READ_RECORD);
        platform::DebugLine(FormatStringA("[Error]:Failed to read FILE at record %s.%s", PositionText(position).c_str(),
                                          lineEnd).c_str());
        return nullptr;
    }
    // Attributes kept in extension records count as the record's own.
    const bool read = record->attributes.LoadAttributeList(m_volume);
    if (listRead) *listRead = read && !record->attributes.ListDamaged();
    return record;
}

uint64_t CNtfsRecoverer::ListedSize(uint64_t position) const {
    FatEntryInfo row;
    return QueryRowByRecord(m_drive, position, &row) ? row.size : 0;
}

bool CNtfsRecoverer::RecoverRecord(uint64_t position, const wchar_t* destination) {
    std::string listed;
    QueryRowName(m_drive, position, &listed);
    if (listed == platform::WideToUtf8(kLostFilesFolderName))
        return RecoverChildren(position, destination, kLostFilesFolderName);
    m_listedName = listed;
    // A file asked for by itself is the one record this request reads: the
    // cache, emptied for the request, would read a 512 KiB unit for it. A
    // folder's records are read through the cache, many to a unit.
    return RecoverFileRecord(position, destination, true);
}

bool CNtfsRecoverer::RecoverFileRecord(uint64_t position, const wchar_t* destination, bool alone) {
    if (static_cast<int64_t>(position) < 0) return false;
    bool listRead = true;
    const std::string listed = std::move(m_listedName);
    m_listedName.clear();
    std::unique_ptr<CMftRecord> record(ReadRecord(position, "\n", &listRead, alone));
    if (!record) return false;
    // A record freed, reused or renamed since the scan (on a live volume
    // that happens all the time; a clone of the card shows it too) no longer
    // holds the listed file: that file alone is refused, under its listed
    // name, and its siblings are read on.
    if (!SameSequence(m_drive, *record) || !HoldsListedName(*record, listed, listRead)) {
        record.reset();
        std::wstring listedName;
        uint64_t listedSize = 0;
        if (!QueryListedFile(m_drive, position, &listedName, &listedSize)) {
            SetLastErrorCode(ENGINE_ERR_ENTRY_CHANGED);
            return false;
        }
        const std::wstring name = DistinctOutputName(m_drive, position, NameOf(listedName, position));
        return RefuseFile(ChildPath(destination, name), name, listedSize, ENGINE_ERR_ENTRY_CHANGED);
    }
    if (record->flags & CMftRecord::kFlagDirectory) {
        record.reset();
        return RecoverDirectoryRecord(position, destination);
    }
    std::unique_ptr<NtfsFileInfo> info(record->GetFileInfo());
    NtfsScanRow facts;
    // Names kept in extension records that an unreadable attribute list named
    // are lost with it: the file's data are still in reach, so it is written
    // nameless (named by its position) with the times of its own record.
    if (!info && (!listRead || record->LostBytesInUse()) && record->GetScanFacts(&facts) &&
        facts.hasStandardInformation)
        info.reset(new NtfsFileInfo(facts.info));
    if (!info) return false;

    OutputEntry out;
    out.name = DistinctOutputName(m_drive, position, NameOf(info->name, position));
    // Data the record cannot show (nor their size) are not the file's: it is
    // named, and not recovered.
    if (DataLost(*record, listRead) || NothingPlaced(*record, m_volume))
        return RefuseFile(ChildPath(destination, out.name), out.name, ListedSize(position), ENGINE_ERR_DATA_LOST);
    out.size = DataSize(*record, m_volume);
    out.attributes = AttributesOf(*record, *info);
    out.created = info->created;
    out.accessed = info->accessed;
    out.modified = info->modified;
    out.damaged = RecordDoubtful(*record) || ClustersTakenAgain(m_drive, m_volume, *record) ||
                  ForeignData(m_drive, *record, m_volume);
    out.leadingHoles = LeadingHoles(*record, m_volume);
    return WriteOutput(ChildPath(destination, out.name), out, [&](DataChunkCallback callback, void* context) {
        return record->StreamData(m_volume, callback, context);
    });
}

bool CNtfsRecoverer::RecoverDirectoryRecord(uint64_t position, const wchar_t* destination) {
    std::unique_ptr<CMftRecord> record(ReadRecord(position, ""));
    if (!record || !(record->flags & CMftRecord::kFlagDirectory)) return false;
    std::unique_ptr<NtfsFileInfo> info(record->GetFileInfo());
    if (!info) return false;
    const std::wstring name = info->name;
    record.reset();
    info.reset();
    return RecoverChildren(position, destination, name);
}

bool CNtfsRecoverer::RecoverChildren(uint64_t position, const wchar_t* destination, const std::wstring& name) {
    if (!EnterFolder(position)) return false;
    const std::wstring path = ChildPath(destination, DistinctOutputName(m_drive, position, NameOf(name, position)));
    const bool created = CreateOutputFolder(path.c_str());
    int verdict = 0;
    if (created) {
        std::vector<uint64_t> children;
        std::vector<std::string> names;
        QueryChildRecords(m_drive, position, &children, &names);
        for (size_t i = 0; i < children.size(); ++i) {
            if (g_bStopRecovery) break;
            m_listedName = names[i];
            RecoverChild(children[i], path.c_str(), &verdict);
        }
    }
    LeaveFolder();
    return FolderResult(created, verdict);
}

void CNtfsRecoverer::RecoverChild(uint64_t position, const wchar_t* destination, int* verdict) {
    BeginChild();
    // The records of another card must not even be read: their names would
    // name the files written.
    const bool ok = StillScannedVolume() && RecoverFileRecord(position, destination);
    m_listedName.clear();
    EndChild(ok, verdict);
    if (ok || GetLastErrorCode() == ENGINE_ERR_VOLUME_CHANGED) return;
    platform::DebugLine(FormatStringA("[Error]:Recovery of file record %s (within \"%s\") failed.",
                                      PositionText(position).c_str(), WideToAnsi(destination).c_str())
                            .c_str());
}

CVolumeDevice* CNtfsRecoverer::Device() const { return m_volume; }

void CNtfsRecoverer::UseDevice(CVolumeDevice* device) { m_volume = static_cast<CNtfsVolume*>(device); }

uint32_t CNtfsRecoverer::ReadToBuffer(char drive, uint32_t recordLow, uint32_t recordHigh, void** destination) {
    m_volume = GetNtfsVolume(drive, false);
    if (!m_volume) return 0;
    m_drive = drive;
    const uint64_t position = Position(recordLow, recordHigh);
    std::unique_ptr<CMftRecord> record(ReadAsScanned(drive, m_volume, position, false));
    if (!record) {
        SetLastErrorCode(ENGINE_ERR_READ_RECORD);
        platform::DebugLine("[Error]:Failed to read FILE");
        return 0;
    }
    const bool listRead = record->attributes.LoadAttributeList(m_volume) && !record->attributes.ListDamaged();
    std::string listedName;
    QueryRowName(drive, position, &listedName);
    if (!SameSequence(drive, *record) || !HoldsListedName(*record, listedName, listRead)) {
        SetLastErrorCode(ENGINE_ERR_ENTRY_CHANGED);
        return 0;
    }
    if (DataLost(*record, listRead) || NothingPlaced(*record, m_volume)) {
        SetLastErrorCode(ENGINE_ERR_DATA_LOST);
        return 0;
    }
    const uint32_t copied = CopyToBuffer(destination, [&](DataChunkCallback callback, void* context) {
        return record->StreamData(m_volume, callback, context);
    });
    const int error = GetLastErrorCode();
    if ((RecordDoubtful(*record) || ClustersTakenAgain(m_drive, m_volume, *record) ||
         ForeignData(m_drive, *record, m_volume)) &&
        error != ENGINE_ERR_VOLUME_CHANGED && error != ENGINE_ERR_DATA_LOST)
        SetLastErrorCode(ENGINE_ERR_DAMAGED_DATA);
    return copied;
}
