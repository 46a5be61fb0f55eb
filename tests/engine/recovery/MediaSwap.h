// Media taken out of a drive letter and put in within one run: each letter the
// tests swap maps an image in the fixture folder that the test itself writes,
// empties or moves away. A copy put in as a new file is what a medium pulled
// and pushed in is to the engine: a handle still open on the old file never
// reads it. Where the system refuses to replace a file that is open (Windows),
// the copy is written over it in place, which the engine's boot-sector
// read-back tells apart just the same.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace swaptest {

// One letter the test swaps media in.
struct Kind {
    const char* name;
    char drive;
    bool ntfs;
    const char* image;  // the mapped path, in the fixture folder
    const char* first;  // the volume put in first
    const char* other;  // another volume of the same kind
};

bool CopyBytes(const std::string& from, const std::string& to);
// Puts a copy of the source volume (a path in the fixture folder) in the letter.
void PutIn(const Kind& k, const char* source);
// The medium gone: the image emptied where it is.
void EmptyIt(const Kind& k);
#ifndef _WIN32
// The medium gone: the image moved away (Windows refuses while it is open).
void MoveItAway(const Kind& k);
#endif

// Scans the letter as its kind, quick or deep.
bool Scan(const Kind& k, bool deep);
// The root folder's id of a volume: 5 on NTFS, the root directory's first
// cluster on FAT32.
uint64_t RootId(const Kind& k, const char* source);

// Every row reached by listing folders from the root, as text, with the file
// rows and the largest file among them.
struct FileRowRef {
    uint64_t record = 0;
    uint64_t size = 0;
    std::string text;  // path, name and numbers
};
struct Listing {
    std::set<std::string> rows;
    std::vector<uint64_t> folders;
    std::vector<FileRowRef> files;
    uint64_t biggestRecord = 0, biggestSize = 0;
};
Listing ListAll(const Kind& k, uint64_t root);
// The records of the listing's folder rows ("path|name|size|deleted|isDir|id|record|...").
std::vector<uint64_t> FolderRecords(const Listing& listing);

}  // namespace swaptest
