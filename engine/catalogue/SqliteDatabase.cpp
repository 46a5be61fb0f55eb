/*
 * Wraps one SQLite connection. Open and Close manage the handle. ExecDml runs text through
 * sqlite3_exec, or compiles a CSqliteStatement when parameters are bound, and ExecScalar and
 * ExecQuery hand back results through CSqliteQuery. Failures become a CSqliteException with
 * SQLite's code and message. The busy timeout is remembered so that it is applied again to each
 * handle opened.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

#include "SqliteException.h"

namespace {

[[noreturn]] void Fail(sqlite3* db, int code) {
    // Without a connection, the message comes from the code alone.
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw CSqliteException(code, message ? message : "");
}

}  // namespace

CSqliteDatabase::~CSqliteDatabase() {
    // Statements are owned by their users and gone by now; close_v2 still waits
    // for any that are not, rather than leaving them dangling.
    if (m_db) sqlite3_close_v2(m_db);
}

void CSqliteDatabase::Open(const std::string& name) {
    // If the current connection cannot be closed, Close throws and the old handle stays.
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before sqlite3_close frees the handle that owns it; open may
        // return a handle even when it fails.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw CSqliteException(rc, message);
    }
    m_db = db;
    SetBusyTimeout(m_busyTimeout);
}

void CSqliteDatabase::Close() {
    if (!m_db) return;
    // Plain sqlite3_close fails while statements are still unfinalized, and then m_db stays set.
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) Fail(m_db, rc);
    m_db = nullptr;
}

void CSqliteDatabase::SetBusyTimeout(int milliseconds) {
    m_busyTimeout = milliseconds;
    if (m_db) sqlite3_busy_timeout(m_db, milliseconds);
}

int CSqliteDatabase::ExecDml(const std::string& sql) {
    if (!m_db) throw CSqliteException(SQLITE_MISUSE, "database not open");
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // sqlite3_exec's own message is preferred; SQLite allocated it, so it is freed before the
        // throw.
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw CSqliteException(rc, message);
    }
    return sqlite3_changes(m_db);
}

int CSqliteDatabase::ExecDml(const std::string& sql, const SqlParams& params) {
    CSqliteStatement statement(m_db, sql);
    statement.BindAll(params);
    return statement.Execute();
}

int64_t CSqliteDatabase::ExecScalar(const std::string& sql, const SqlParams& params) {
    CSqliteQuery query = ExecQuery(sql, params);
    // An empty result reads as 0.
    return query.Eof() ? 0 : query.GetInt64Field(0, 0);
}

CSqliteQuery CSqliteDatabase::ExecQuery(const std::string& sql, const SqlParams& params) {
    CSqliteStatement statement(m_db, sql);
    statement.BindAll(params);
    return CSqliteQuery(std::move(statement));
}

CSqliteStatement CSqliteDatabase::CompileStatement(const std::string& sql) { return CSqliteStatement(m_db, sql); }

bool CSqliteDatabase::TableExists(const std::string& table) {
    return ExecScalar("select count(*) from sqlite_master where type='table' and name=?", {SqlValue::Str(table)}) > 0;
}

// A closed connection counts as out of any transaction.
bool CSqliteDatabase::IsAutoCommit() const { return !m_db || sqlite3_get_autocommit(m_db) != 0; }
