// The live chains of a scanned FAT32 volume, for the recovery of its files:
// which clusters two live entries of the scan both lead through.
#pragma once

class CFat32Volume;
class CLiveClusterMap;

// The map of the clusters held by the chains of the live entries (files and
// folders, and the root folder) that the drive's catalogue lists, walked on the
// volume given; built on first use and kept while the catalogue's rows and the
// volume stay the same (the recovery of a folder of thousands of files walks
// them once). Null when the catalogue cannot be read.
const CLiveClusterMap* LiveChainsOf(char drive, CFat32Volume* volume);
