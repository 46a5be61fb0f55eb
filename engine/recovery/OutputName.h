// The name a recovered entry is written under. Names come from the volume and
// are outside input: whatever they hold, the output stays a plain file or folder
// directly inside its destination folder.
#pragma once

#include <string>

// The entry's name with every character a path or a stream name would read
// (a backslash, '/', ':', the wildcards and quotes '* ? " < > |', control
// characters) replaced by '_'. An empty name, or one of dots and blanks only
// ("." and ".." among them), is replaced by `hexName`. A name a Windows device
// answers to (CON, NUL, COM1, LPT1.txt, ...) gets a leading '_'.
std::wstring OutputName(const std::wstring& name, const std::string& hexName);

// The name as a destination that ignores case compares it (Windows' file
// systems do): upper-cased letter by letter for ASCII, Latin-1, Latin
// Extended-A, Greek, Cyrillic and the full-width Latin letters; other
// characters as they are. Two names with one folded form land on one file.
std::wstring CaseFolded(const std::wstring& name);
