// The live chains of a scanned FAT32 volume, for the recovery of its files:
// which clusters the entries of the live tree hold, and which two of them
// both lead through.
#pragma once

#include <memory>

class CFat32Volume;
class CLiveClusterMap;

// The map of the clusters held by the chains of the live tree the drive's
// catalogue lists: the root folder and the entries reached from it through
// live folders (rows not marked deleted, in folders not marked deleted),
// whatever the scan. Rows a deep scan finds where no live folder leads (the
// folders a format or a deletion left, a folder's stale copy, the lost-files
// folder's) hold no live chain. Walked on the volume given, built on first
// use and kept with the drive's scanned identity for that opening of the
// volume (see RecoveryCaches.h): the recovery of a folder of thousands of
// files walks them once. Where no identity is kept for the drive, the map is
// built into *uncached for the one request. Null when the catalogue cannot be
// read.
const CLiveClusterMap* LiveChainsOf(char drive, CFat32Volume* volume, std::unique_ptr<CLiveClusterMap>* uncached);
