/*
 * Wraps SQLite's prepare, bind, step and column calls, turning each failing result code into
 * CSqliteException. The constructor compiles the statement, values are bound by one-based index,
 * Step or Execute runs it, and Reset makes it runnable again. A move hands over both handles and
 * leaves the source empty, so only one object finalizes a given statement.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

#include "SqliteException.h"

CSqliteStatement::CSqliteStatement(sqlite3* db, const std::string& sql) : m_db(db) {
    if (!db) throw CSqliteException(SQLITE_MISUSE, "database not open");
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so any handle prepare left behind
        // must be released here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        Fail(rc);
    }
    // Prepare succeeds with a null handle when the text holds no statement at all, for example
    // only whitespace or comments.
    if (!m_stmt) throw CSqliteException(SQLITE_MISUSE, "empty statement");
}

CSqliteStatement::~CSqliteStatement() { sqlite3_finalize(m_stmt); }

CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept {
    if (this != &other) {
        // The handle this object held is finalized before it takes over the other's. The
        // self-check keeps it from finalizing the very handle it would then keep.
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void CSqliteStatement::Fail(int code) const {
    // When no connection is known, as in a moved-from object, the generic text for the code is
    // used.
    const char* message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    throw CSqliteException(code, message ? message : "");
}

void CSqliteStatement::FailAndReset(int code) {
    // Take the message before the reset so that the text is the step's own.
    const char* message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    CSqliteException error(code, message ? message : "");
    sqlite3_reset(m_stmt);
    throw error;
}

void CSqliteStatement::BindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may change or die right after
    // this call. BindTextNoCopy passes SQLITE_STATIC instead and skips the copy.
    const int rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::BindTextNoCopy(int index, const std::string& text) {
    const int rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::BindInt(int index, int32_t value) {
    const int rc = sqlite3_bind_int(m_stmt, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::BindInt64(int index, int64_t value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::BindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::Bind(int index, const SqlValue& value) {
    // Every non-text value is bound as a 64-bit integer; SqlValue has no way to express NULL.
    if (value.kind == SqlValue::Text)
        BindText(index, value.text);
    else
        BindInt64(index, value.integer);
}

void CSqliteStatement::BindAll(const SqlParams& params) {
    // Element i binds to SQLite index i + 1, so three values fill ?1, ?2 and ?3. Reset does not
    // clear bindings, so a higher index keeps its earlier value.
    for (size_t i = 0; i < params.size(); ++i) Bind(static_cast<int>(i + 1), params[i]);
}

int CSqliteStatement::Execute() {
    int rc;
    // Any rows the statement produces are stepped over and discarded.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) FailAndReset(rc);
    const int changed = sqlite3_changes(m_db);
    // After success, the statement is reset and can run again with its current bindings.
    sqlite3_reset(m_stmt);
    return changed;
}

bool CSqliteStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // FailAndReset is noreturn, so no return value is needed after it.
    FailAndReset(rc);
}

void CSqliteStatement::Reset() {
    const int rc = sqlite3_reset(m_stmt);
    if (rc != SQLITE_OK) Fail(rc);
}

void CSqliteStatement::Finalize() {
    // Clearing the handle turns the destructor's later finalize into a call on null.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

int CSqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

std::string CSqliteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(m_stmt, column);
    return name ? name : "";
}

bool CSqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

int32_t CSqliteStatement::GetInt(int column, int32_t nullValue) const {
    return IsNull(column) ? nullValue : sqlite3_column_int(m_stmt, column);
}

int64_t CSqliteStatement::GetInt64(int column, int64_t nullValue) const {
    return IsNull(column) ? nullValue : sqlite3_column_int64(m_stmt, column);
}

std::string CSqliteStatement::GetText(int column, const std::string& nullValue) const {
    // NULL is tested first so that the caller's nullValue comes back instead of an empty string.
    if (IsNull(column)) return nullValue;
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    const int n = sqlite3_column_bytes(m_stmt, column);
    // The length comes from sqlite3_column_bytes, read after the text, so zero bytes inside the
    // value are kept.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n)) : nullValue;
}
