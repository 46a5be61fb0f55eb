#pragma once

#include <stdint.h>

#include "CString.h"
#include "Engine.h"

// What the frame needs to show a folder (or to handle a file row) that a
// command chose: a copy that no listing can free while the frame uses it.
struct FolderRequest {
    uint64_t id = 0;
    uint64_t pid = 0;
    uint64_t record = 0;
    int32_t isDir = 0;
    int32_t isDeleted = 0;
    CString name;
    CString path;

    static FolderRequest FromRow(const FileRow& row)
    {
        FolderRequest r;
        r.id = row.id;
        r.pid = row.pid;
        r.record = row.record;
        r.isDir = row.isDir;
        r.isDeleted = row.isDeleted;
        r.name = row.fn ? row.fn : L"";
        r.path = row.path ? row.path : L"";
        return r;
    }
};
