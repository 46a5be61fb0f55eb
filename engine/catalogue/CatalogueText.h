// Texts of the scan catalogue. Names are stored as UTF-8, so that every name a
// volume holds survives whatever the system's ANSI code page can represent.
#pragma once

#include <string>

// The folder that gathers entries whose parent folder is gone.
extern const wchar_t kLostFilesFolderName[];

// Just after the name's last '.', or null when it has none (".txt" gives "txt",
// "a." the empty text).
const wchar_t* FindExtension(const wchar_t* name);

// The fn_ext column: the extension as UTF-8, ASCII letters lower-cased, at most its
// first 10 bytes (cut before a character that would not fit whole); the empty text
// when the name has no '.'.
std::string ExtensionOf(const wchar_t* name);
// The same from the name already in UTF-8, into *out (memory reused). A '.' byte
// in UTF-8 is always the character '.', so the extension is the bytes after the
// last one.
void ExtensionOfUtf8(const std::string& name, std::string* out);

// Lower-cases ASCII letters; bytes of other characters are left alone, the same way
// for stored extensions and for the extensions a filter asks for.
std::string LowerAscii(std::string text);
