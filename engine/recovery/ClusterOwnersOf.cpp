#include "ClusterOwnersOf.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Fat32Volume.h"
#include "FatDirEntry.h"
#include "FatEntryInfo.h"
#include "RecoveryCaches.h"
#include "ScanTable.h"
#include "ScannedIdentity.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t kFolderBit = 0x10;
constexpr uint64_t kFileTimeUnitsPer10Ms = 100000;

struct KeptOwners : CRecoveryCaches::Slot {
    uint64_t opening = 0;  // the device's opening the claims were walked on
    std::unique_ptr<CClusterOwners> owners;
};

// A row's creation stamp with its 10-ms byte (0x0D of the short entry), where
// the scan kept the entry.
uint64_t CreatedOf(const CScannedIdentity* identity, uint64_t record, uint64_t created) {
    uint64_t place = 0;
    const uint8_t* bytes = identity && record != 0 ? identity->EntryOf(record, &place) : nullptr;
    return bytes ? created + bytes[FatDirEntry::kCreateTenthsOffset] * kFileTimeUnitsPer10Ms : created;
}

// The cluster a file's data begin at, as its first sector gives it (what
// the reading of its data starts from); 0 where none.
uint32_t DataClusterOf(const CFat32BootSector& boot, uint64_t firstSector) {
    if (firstSector < boot.firstDataSector || boot.sectorsPerCluster == 0) return 0;
    const uint64_t cluster = (firstSector - boot.firstDataSector) / boot.sectorsPerCluster + 2;
    return cluster <= UINT32_MAX ? static_cast<uint32_t>(cluster) : 0;
}

// The columns every query below reads, in this order.
constexpr char kColumns[] = "id,size,isDir,created,modified,attributes,record,firSector,pid,fn";

// A folder is its first cluster (its id); a file, its data.
CClusterOwners::Row RowAt(CSqliteStatement& q, const CFat32BootSector& boot, const CScannedIdentity* identity,
                          bool* valid) {
    CClusterOwners::Row row;
    const uint64_t id = static_cast<uint64_t>(q.GetInt64(0));
    const uint64_t size = static_cast<uint64_t>(q.GetInt64(1));
    row.folder = q.GetInt64(2) != 0;
    row.modified = static_cast<uint64_t>(q.GetInt64(4));
    row.attributes = static_cast<uint32_t>(q.GetInt64(5));
    row.created = CreatedOf(identity, static_cast<uint64_t>(q.GetInt64(6)), static_cast<uint64_t>(q.GetInt64(3)));
    row.first = row.folder ? (id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0)
                           : DataClusterOf(boot, static_cast<uint64_t>(q.GetInt64(7)));
    const uint64_t parent = static_cast<uint64_t>(q.GetInt64(8));
    row.parent = parent <= UINT32_MAX ? static_cast<uint32_t>(parent) : 0;
    const std::wstring name = platform::Utf8ToWide(q.GetText(9));
    row.name = CClusterOwners::NameKey(name.data(), name.size());
    *valid = row.first >= 2 && (row.folder || size <= UINT32_MAX);
    row.size = row.folder ? 0 : static_cast<uint32_t>(size);
    return row;
}

// The rows of the live tree, folder by folder from the root (isDeleted 1:
// deleted or orphaned, the lost-files folder's rows; 0 and 2, a live folder
// holding deleted entries, are live), then every other row, each handed to
// the claims as it is read, so that no row is held twice. A folder's id is
// its first cluster. Each folder is entered once, so a folder that is its own
// ancestor on a damaged volume ends the walk.
void ReadRows(char drive, CFat32Volume* volume, CClusterOwners* owners) {
    const CFat32BootSector& boot = volume->BootSector();
    const uint32_t root = boot.rootCluster;
    const CScannedIdentity* identity = ScannedIdentityOf(drive);
    std::vector<CClusterOwners::Row> live;
    CClusterOwners::Row rootRow;
    rootRow.first = root;
    rootRow.folder = true;
    live.push_back(rootRow);
    CScanTable table(drive);
    std::string sql = std::string("select ") + kColumns + " from [%c] where pid=? and isDeleted<>1";
    CSqliteStatement children = table.Database().CompileStatement(table.Sql(sql.c_str()));
    std::unordered_set<uint64_t> entered{root};
    std::vector<uint64_t> liveRecords;
    std::vector<uint64_t> folders{root};
    while (!folders.empty()) {
        const uint64_t folder = folders.back();
        folders.pop_back();
        children.BindInt64(1, static_cast<int64_t>(folder));
        while (children.Step()) {
            bool valid = false;
            const CClusterOwners::Row row = RowAt(children, boot, identity, &valid);
            const uint64_t id = static_cast<uint64_t>(children.GetInt64(0));
            if (row.folder && id >= 2 && id <= UINT32_MAX && entered.insert(id).second) folders.push_back(id);
            if (!valid) continue;
            live.push_back(row);
            const uint64_t record = static_cast<uint64_t>(children.GetInt64(6));
            if (record != 0) liveRecords.push_back(record);
        }
        children.Reset();
    }
    children.Finalize();
    std::unordered_set<uint64_t>().swap(entered);
    std::sort(liveRecords.begin(), liveRecords.end());
    // Room for every row the live tree does not hold (the rows left out below
    // leave a little of it unused).
    CSqliteQuery count = table.Database().ExecQuery(table.Sql("select count(*) from [%c]"));
    const uint64_t rows = count.Eof() ? 0 : count.GetUInt64Field(0);
    count.Finalize();
    owners->BeginBuild(volume, std::move(live), rows > liveRecords.size() ? rows - liveRecords.size() : 0);
    sql = std::string("select ") + kColumns + " from [%c]";
    CSqliteStatement all = table.Database().CompileStatement(table.Sql(sql.c_str()));
    while (all.Step()) {
        const uint64_t record = static_cast<uint64_t>(all.GetInt64(6));
        if (record != 0 && std::binary_search(liveRecords.begin(), liveRecords.end(), record)) continue;
        bool valid = false;
        const CClusterOwners::Row row = RowAt(all, boot, identity, &valid);
        if (valid && (row.folder || row.size != 0)) owners->AddOutside(row);
    }
    all.Finalize();
    std::vector<uint64_t>().swap(liveRecords);
    owners->EndBuild(volume);
}

std::unique_ptr<CClusterOwners> Build(char drive, CFat32Volume* volume) {
    std::unique_ptr<CClusterOwners> owners(new CClusterOwners);
    try {
        ReadRows(drive, volume, owners.get());
    } catch (...) {
        return nullptr;
    }
    return owners;
}

}  // namespace

const CClusterOwners* ClusterOwnersOf(char drive, CFat32Volume* volume, std::unique_ptr<CClusterOwners>* uncached) {
    if (!volume) return nullptr;
    CRecoveryCaches* caches = RecoveryCachesOf(drive);
    if (!caches) {
        if (!uncached) return nullptr;
        *uncached = Build(drive, volume);
        return uncached->get();
    }
    KeptOwners& kept = caches->Get<KeptOwners>(CRecoveryCaches::kClusterOwners);
    if (kept.owners && kept.opening == volume->Opening()) return kept.owners.get();
    kept.owners = Build(drive, volume);
    kept.opening = volume->Opening();
    return kept.owners.get();
}

CClusterOwners::Row OwnerRowOf(char drive, const CFat32Volume& volume, const FatEntryInfo& entry) {
    CClusterOwners::Row row;
    row.folder = (entry.attributes & kFolderBit) != 0;
    row.first = row.folder ? entry.id : DataClusterOf(volume.BootSector(), entry.firSector);
    row.size = row.folder || entry.size > UINT32_MAX ? 0 : static_cast<uint32_t>(entry.size);
    row.created = CreatedOf(ScannedIdentityOf(drive), entry.record, entry.created);
    row.modified = entry.modified;
    row.attributes = entry.attributes;
    row.parent = entry.pid;
    row.name = CClusterOwners::NameKey(entry.name.data(), entry.name.size());
    return row;
}
