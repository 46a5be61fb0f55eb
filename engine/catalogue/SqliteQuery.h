// The rows of a query, one at a time: a compiled statement that has already made
// its first step. Eof() tells that no row is current; NextRow() steps on.
#pragma once

#include <cstdint>
#include <string>

#include "SqliteStatement.h"

class CSqliteQuery {
public:
    explicit CSqliteQuery(CSqliteStatement statement);

    bool Eof() const { return m_eof; }
    void NextRow();
    void Finalize();
    // Runs the same compiled statement again with new parameters and makes its
    // first step: a query repeated per folder is compiled once.
    void Rerun(const SqlParams& params);

    int NumFields() const { return m_statement.ColumnCount(); }
    std::string FieldName(int column) const { return m_statement.ColumnName(column); }
    bool FieldIsNull(int column) const { return m_statement.IsNull(column); }
    int32_t GetIntField(int column, int32_t nullValue = 0) const { return m_statement.GetInt(column, nullValue); }
    int64_t GetInt64Field(int column, int64_t nullValue = 0) const { return m_statement.GetInt64(column, nullValue); }
    uint64_t GetUInt64Field(int column) const { return static_cast<uint64_t>(m_statement.GetInt64(column, 0)); }
    std::string GetStringField(int column, const std::string& nullValue = std::string()) const {
        return m_statement.GetText(column, nullValue);
    }

private:
    CSqliteStatement m_statement;
    bool m_eof;
};
