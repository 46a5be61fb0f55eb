#include "OutputName.h"

#include <cwchar>

namespace {

bool IsPathCharacter(wchar_t c) {
    return c < 0x20 || c == 0x7F || std::wcschr(L"\\/:*?\"<>|", c) != nullptr;
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Windows opens a device for these base names in any folder, whatever the
// extension: CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9.
bool IsDeviceName(const std::wstring& name) {
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = UpperAscii(c);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

}  // namespace

std::wstring OutputName(const std::wstring& name, const std::string& hexName) {
    if (name.find_first_not_of(L". ") == std::wstring::npos) return std::wstring(hexName.begin(), hexName.end());
    std::wstring safe = name;
    for (wchar_t& c : safe)
        if (IsPathCharacter(c)) c = L'_';
    if (IsDeviceName(safe)) safe.insert(safe.begin(), L'_');
    return safe;
}
