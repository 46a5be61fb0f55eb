// A compiled SQLite statement with "?" parameters. Owns its sqlite3_stmt and
// finalizes it on destruction; movable, not copyable. Every failure raises
// CSqliteException with the connection's message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One parameter value: a 64-bit integer or a UTF-8 text.
struct SqlValue {
    enum Kind { Integer, Text };
    Kind kind;
    int64_t integer;
    std::string text;

    static SqlValue Int(int64_t value) { return SqlValue{Integer, value, std::string()}; }
    // Unsigned 64-bit values (ids, records, times) are kept as their two's-complement
    // image, the same way they are stored, so comparisons of equal values match.
    static SqlValue UInt(uint64_t value) { return SqlValue{Integer, static_cast<int64_t>(value), std::string()}; }
    static SqlValue Str(std::string value) { return SqlValue{Text, 0, std::move(value)}; }
};
using SqlParams = std::vector<SqlValue>;

class CSqliteStatement {
public:
    CSqliteStatement() = default;
    CSqliteStatement(sqlite3* db, const std::string& sql);
    ~CSqliteStatement();
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    bool IsCompiled() const { return m_stmt != nullptr; }

    // Parameters count from 1, as in SQLite.
    void BindText(int index, const std::string& text);
    // Binds the bytes without copying them: they must stay unchanged until the
    // statement has run and every parameter is bound anew (or it is finalized).
    void BindTextNoCopy(int index, const std::string& text);
    void BindInt(int index, int32_t value);
    void BindInt64(int index, int64_t value);
    void BindNull(int index);
    void Bind(int index, const SqlValue& value);
    void BindAll(const SqlParams& params);

    // Runs the statement to its end and returns the number of rows it changed.
    int Execute();
    // One step: true when a row is available.
    bool Step();
    void Reset();
    void Finalize();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    bool IsNull(int column) const;
    int32_t GetInt(int column, int32_t nullValue = 0) const;
    int64_t GetInt64(int column, int64_t nullValue = 0) const;
    std::string GetText(int column, const std::string& nullValue = std::string()) const;

private:
    [[noreturn]] void Fail(int code) const;
    // A failed step leaves the statement reset, ready to run again.
    [[noreturn]] void FailAndReset(int code);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};
