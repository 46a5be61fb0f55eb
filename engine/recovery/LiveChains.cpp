#include "LiveChains.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "Fat32Volume.h"
#include "LiveClusterMap.h"
#include "ScanTable.h"

namespace {

struct KeptMap {
    char drive = 0;
    uint64_t generation = UINT64_MAX;
    const CFat32Volume* volume = nullptr;
    std::unique_ptr<CLiveClusterMap> map;
};

}  // namespace

const CLiveClusterMap* LiveChainsOf(char drive, CFat32Volume* volume) {
    static KeptMap kept;
    if (!volume) return nullptr;
    if (kept.map && kept.drive == drive && kept.volume == volume && kept.generation == CScanTable::RowsGeneration())
        return kept.map.get();
    kept.map.reset();
    std::vector<uint32_t> firsts{volume->BootSector().rootCluster};
    try {
        CScanTable table(drive);
        // isDeleted 1: deleted or orphaned; 0 and 2 (a live folder holding
        // deleted entries) are live. An entry's id is its first cluster.
        CSqliteQuery query =
            table.Database().ExecQuery(table.Sql("select distinct id from [%c] where isDeleted<>1 and id>=2"));
        for (; !query.Eof(); query.NextRow()) {
            const uint64_t id = query.GetUInt64Field(0);
            if (id <= UINT32_MAX) firsts.push_back(static_cast<uint32_t>(id));
        }
    } catch (...) {
        return nullptr;
    }
    kept.map.reset(new CLiveClusterMap);
    kept.map->Build(volume, std::move(firsts));
    kept.drive = drive;
    kept.volume = volume;
    kept.generation = CScanTable::RowsGeneration();
    return kept.map.get();
}
