/*
 * Builds the exception's full text once, at construction, so what() only returns a stored string.
 * It also maps SQLite result codes to their symbolic names for that text.
 */
#include "SqliteException.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

CSqliteException::CSqliteException(int code, const std::string& message) : m_code(code), m_message(message) {
    const char* name = CodeName(code);
    // The first snprintf, given a null buffer, only measures the formatted length. The second
    // writes into a vector one byte larger, to hold the terminator. If the format fails (a
    // negative result), the zeroed one-byte vector leaves the text empty.
    const int n = std::snprintf(nullptr, 0, "%s[%d]: %s", name, code, m_message.c_str());
    std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1);
    std::snprintf(text.data(), text.size(), "%s[%d]: %s", name, code, m_message.c_str());
    m_text = text.data();
}

const char* CSqliteException::CodeName(int code) {
    // Extended codes carry their primary code in the low byte.
    switch (code & 0xFF) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_NOTADB: return "SQLITE_NOTADB";
    case SQLITE_NOTICE: return "SQLITE_NOTICE";
    case SQLITE_WARNING: return "SQLITE_WARNING";
    // SQLITE_ROW and SQLITE_DONE are step results rather than errors, but they still get names, so
    // such a code passed in as a failure still reads clearly.
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    // Only the low byte is tested, so any int, negative ones included, ends in one of these cases.
    default: return "UNKNOWN_ERROR";
    }
}
