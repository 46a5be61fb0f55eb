// Small text functions of the engine: printf-style formatting, the hexadecimal
// names of nameless entries, file-reference texts, debug lines and conversions
// between wide text and the system ANSI code page.
//
// Wide formats take wide-string arguments as %ls (the same on every runtime).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CByteBuffer;

// Formats into 4096 bytes; a longer text is cut to 4095.
std::string FormatStringFixed(const char* format, ...);
// Formats whole; a text of more than 43008 characters is cut to that.
std::string FormatStringA(const char* format, ...);
std::wstring FormatStringW(const wchar_t* format, ...);

std::string HexByteText(uint32_t value);   // "0x%02X" of the low 8 bits
std::string HexWordText(uint32_t value);   // "0x%04X" of the low 16 bits
std::string HexDwordText(uint32_t value);  // "0x%08X"
std::string HexQwordText(uint32_t low, uint32_t high);  // "0x%08X%08X", high first
// Upper-case hexadecimal with an even number of digits: 0 -> 0x00, 0xABC -> 0x0ABC.
std::string HexText32(uint32_t value);
std::string HexText64(uint32_t low, uint32_t high);
// An NTFS file reference as record#sequence: record 5, sequence 5 -> 0x05#5.
std::string FileReferenceText(uint32_t low, uint32_t high);
// '1'..'9' and 'A'..'F'; every other character gives 0.
uint8_t HexDigitValue(char c);

// "<prefix>[<file>:<line>] <function>(): <message>" to the debug output; with a
// buffer, " (record R @ O)" names the FILE record and offset it was reading.
void DebugLog(const char* file, int line, const char* function, const char* prefix, const char* message,
              const CByteBuffer* buffer);

// The system ANSI code page.
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
// UTF-16 units as a wide string (surrogate pairs joined where wchar_t holds
// code points; a lone surrogate becomes U+FFFD there).
std::wstring Utf16ToWide(const uint16_t* units, size_t count);
