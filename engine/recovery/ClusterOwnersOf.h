// Who owns the clusters of a scanned FAT32 volume's rows, for the recovery of
// its files (see CClusterOwners for the rule).
#pragma once

#include <memory>

#include "ClusterOwners.h"

class CFat32Volume;
struct FatEntryInfo;

// The claims on the clusters of the drive's rows: the live tree the catalogue
// lists (the root folder and the entries reached from it through live folders:
// rows not marked deleted, in folders not marked deleted), whatever the scan,
// and every other row (deleted rows, the rows a deep scan finds where no live
// folder leads: the folders a format or a deletion left, a folder's stale
// copy, the lost-files folder's). Walked on the volume given, built on first
// use and kept with the drive's scanned identity for that opening of the
// volume (see RecoveryCaches.h): the recovery of a folder of thousands of
// files walks them once. Where no identity is kept for the drive, they are
// built into *uncached for the one request. Null when the catalogue cannot be
// read.
const CClusterOwners* ClusterOwnersOf(char drive, CFat32Volume* volume, std::unique_ptr<CClusterOwners>* uncached);

// The row as the rule weighs it: a file by the cluster its first sector
// gives (where its data are read from), a folder by its id; its stamps from
// the catalogue, the creation stamp's 10-ms byte from the entry the scan kept
// for it.
CClusterOwners::Row OwnerRowOf(char drive, const CFat32Volume& volume, const FatEntryInfo& entry);
