// One run of clusters of a non-resident attribute.
#pragma once

#include <cstdint>

struct DataRun {
    uint64_t vcn = 0;     // first VCN where known (gap runs, rebased pieces); reading goes by list order
    uint64_t lcn = 0;     // first cluster on the volume; 0 for a sparse run
    uint64_t length = 0;  // clusters
    bool sparse = false;  // no clusters: reads as zeros
};
