#include "LiveChains.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Fat32Volume.h"
#include "LiveClusterMap.h"
#include "RecoveryCaches.h"
#include "ScanTable.h"

namespace {

struct KeptMap : CRecoveryCaches::Slot {
    uint64_t opening = 0;  // the device's opening the map was walked on
    std::unique_ptr<CLiveClusterMap> map;
};

// The entries of the live tree, folder by folder from the root. isDeleted 1:
// deleted or orphaned (the lost-files folder's rows); 0 and 2 (a live folder
// holding deleted entries) are live. An entry's id is its first cluster. Each
// folder is entered once, so a folder that is its own ancestor on a damaged
// volume ends the walk.
std::vector<CLiveClusterMap::LiveEntry> LiveTreeEntries(char drive, uint32_t root) {
    std::vector<CLiveClusterMap::LiveEntry> entries{{root, 0}};
    CScanTable table(drive);
    CSqliteStatement children =
        table.Database().CompileStatement(table.Sql("select id,size,isDir from [%c] where pid=? and isDeleted<>1"));
    std::unordered_set<uint64_t> entered{root};
    std::vector<uint64_t> folders{root};
    while (!folders.empty()) {
        const uint64_t folder = folders.back();
        folders.pop_back();
        children.BindInt64(1, static_cast<int64_t>(folder));
        while (children.Step()) {
            const uint64_t id = static_cast<uint64_t>(children.GetInt64(0));
            const uint64_t size = static_cast<uint64_t>(children.GetInt64(1));
            if (id < 2 || id > UINT32_MAX) continue;
            if (children.GetInt64(2) != 0) {
                if (entered.insert(id).second) folders.push_back(id);
                entries.push_back({static_cast<uint32_t>(id), 0});
            } else if (size <= UINT32_MAX) {
                entries.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(size)});
            }
        }
        children.Reset();
    }
    return entries;
}

std::unique_ptr<CLiveClusterMap> BuildMap(char drive, CFat32Volume* volume) {
    std::unique_ptr<CLiveClusterMap> map(new CLiveClusterMap);
    try {
        map->Build(volume, LiveTreeEntries(drive, volume->BootSector().rootCluster));
    } catch (...) {
        return nullptr;
    }
    return map;
}

}  // namespace

const CLiveClusterMap* LiveChainsOf(char drive, CFat32Volume* volume, std::unique_ptr<CLiveClusterMap>* uncached) {
    if (!volume) return nullptr;
    CRecoveryCaches* caches = RecoveryCachesOf(drive);
    if (!caches) {
        if (!uncached) return nullptr;
        *uncached = BuildMap(drive, volume);
        return uncached->get();
    }
    KeptMap& kept = caches->Get<KeptMap>(CRecoveryCaches::kLiveChains);
    if (kept.map && kept.opening == volume->Opening()) return kept.map.get();
    kept.map = BuildMap(drive, volume);
    kept.opening = volume->Opening();
    return kept.map.get();
}
