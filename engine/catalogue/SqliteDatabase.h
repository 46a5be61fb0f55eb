// One SQLite connection. Statements take their values as bound parameters
// (SqlParams), never pasted into the text; every failure raises CSqliteException.
#pragma once

#include <cstdint>
#include <string>

#include "SqliteQuery.h"
#include "SqliteStatement.h"

struct sqlite3;

class CSqliteDatabase {
public:
    CSqliteDatabase() = default;
    ~CSqliteDatabase();
    CSqliteDatabase(const CSqliteDatabase&) = delete;
    CSqliteDatabase& operator=(const CSqliteDatabase&) = delete;

    // Opens (read-write, created when missing) and applies the busy timeout. An
    // open connection is closed first; that fails while any statement is alive.
    void Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    void SetBusyTimeout(int milliseconds);

    // Runs a text of one or more statements without parameters; returns the
    // number of rows the last one changed.
    int ExecDml(const std::string& sql);
    // One statement with parameters; returns the number of rows it changed.
    int ExecDml(const std::string& sql, const SqlParams& params);
    // The first column of the first row as an integer (0 when there is no row or
    // the value is NULL).
    int64_t ExecScalar(const std::string& sql, const SqlParams& params = SqlParams());
    CSqliteQuery ExecQuery(const std::string& sql, const SqlParams& params = SqlParams());
    CSqliteStatement CompileStatement(const std::string& sql);

    bool TableExists(const std::string& table);
    // False while an explicit transaction is open.
    bool IsAutoCommit() const;

    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    int m_busyTimeout = 60000;
};
