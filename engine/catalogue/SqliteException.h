// The one exception of our SQLite layer. Its text is "NAME[code]: message", where
// NAME is the symbolic name of SQLite's result code (SQLITE_CONSTRAINT and so on).
#pragma once

#include <exception>
#include <string>

class CSqliteException : public std::exception {
public:
    CSqliteException(int code, const std::string& message);

    int Code() const { return m_code; }
    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_text.c_str(); }

    // "SQLITE_BUSY" for 5; "UNKNOWN_ERROR" for a code SQLite does not define.
    static const char* CodeName(int code);

private:
    int m_code;
    std::string m_message;
    std::string m_text;
};
