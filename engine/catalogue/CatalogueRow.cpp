/*
 * Reads one catalogue row by column index and turns it into the FileRow form that callbacks
 * receive. Read relies on CatalogueColumn following the table's column order. CFileRowImage keeps
 * wide copies of the name and path and points its FileRow's texts at them, so that FileRow is
 * valid only while the image lives.
 */
#include "CatalogueRow.h"

#include "SqliteQuery.h"
#include "platform/Platform.h"

CatalogueRow CatalogueRow::Read(const CSqliteQuery& query) {
    CatalogueRow row;
    row.fn = query.GetStringField(kColFn);
    row.fnExt = query.GetStringField(kColFnExt);
    row.size = query.GetUInt64Field(kColSize);
    row.created = query.GetUInt64Field(kColCreated);
    row.modified = query.GetUInt64Field(kColModified);
    row.accessed = query.GetUInt64Field(kColAccessed);
    // The attribute value is read as a 64-bit integer and only its low 32 bits are kept.
    row.attributes = static_cast<uint32_t>(query.GetInt64Field(kColAttributes));
    row.id = query.GetUInt64Field(kColId);
    row.pid = query.GetUInt64Field(kColPid);
    row.isDeleted = query.GetIntField(kColIsDeleted);
    row.isDir = query.GetIntField(kColIsDir);
    row.record = query.GetUInt64Field(kColRecord);
    row.firSector = query.GetUInt64Field(kColFirSector);
    row.path = query.GetStringField(kColPath);
    row.depth = query.GetIntField(kColDepth);
    return row;
}

CFileRowImage::CFileRowImage(const CatalogueRow& row, std::wstring path)
    : m_fn(platform::Utf8ToWide(row.fn)), m_path(std::move(path)), m_row() {
    // These pointers go into this object's own strings, which is why copying is deleted: a copy
    // would point at the source's texts.
    m_row.fn = m_fn.c_str();
    m_row.path = m_path.c_str();
    m_row.size = row.size;
    m_row.created = row.created;
    m_row.modified = row.modified;
    m_row.accessed = row.accessed;
    m_row.attributes = row.attributes;
    m_row.id = row.id;
    m_row.pid = row.pid;
    m_row.isDeleted = row.isDeleted;
    m_row.isDir = row.isDir;
    m_row.record = row.record;
    m_row.firSector = row.firSector;
}
