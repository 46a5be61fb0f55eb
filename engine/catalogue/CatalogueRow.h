// One row of a drive's catalogue table as "select *" returns it, and the FileRow
// image of it that the callbacks receive.
#pragma once

#include <cstdint>
#include <string>

#include "Engine.h"

class CSqliteQuery;

// Column indexes of "select *".
enum CatalogueColumn {
    kColFn = 0, kColFnExt, kColSize, kColCreated, kColModified, kColAccessed, kColAttributes, kColId, kColPid,
    kColIsDeleted, kColIsDir, kColRecord, kColFirSector, kColPath, kColDepth
};

struct CatalogueRow {
    std::string fn;  // UTF-8
    std::string fnExt;
    uint64_t size = 0;
    uint64_t created = 0;
    uint64_t modified = 0;
    uint64_t accessed = 0;
    uint32_t attributes = 0;
    uint64_t id = 0;
    uint64_t pid = 0;
    int32_t isDeleted = 0;
    int32_t isDir = 0;
    uint64_t record = 0;
    uint64_t firSector = 0;
    std::string path;  // UTF-8; empty while not filled
    int32_t depth = 0;

    // Reads the current row of a "select *" query; NULL numbers read as 0 and
    // NULL texts as the empty text.
    static CatalogueRow Read(const CSqliteQuery& query);
};

// A FileRow with the storage of its two texts, built for one callback.
class CFileRowImage {
public:
    CFileRowImage(const CatalogueRow& row, std::wstring path);
    CFileRowImage(const CFileRowImage&) = delete;
    CFileRowImage& operator=(const CFileRowImage&) = delete;

    const FileRow* Get() const { return &m_row; }

private:
    std::wstring m_fn;
    std::wstring m_path;
    FileRow m_row;
};
