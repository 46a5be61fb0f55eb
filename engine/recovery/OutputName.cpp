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

// The upper-case form of one letter of the alphabets CaseFolded covers.
wchar_t FoldedLetter(wchar_t c) {
    if (c < 0x80) return UpperAscii(c);
    // Latin-1: à..þ less ÷; ÿ's capital lives in Latin Extended-A.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    // Latin Extended-A pairs capital and small: even-odd from Ā (so ı folds
    // to İ), odd-even from Ĺ to ň and from Ź, even-odd again from Ŋ; ĸ, ŉ,
    // Ÿ and ſ stay.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<wchar_t>(c & ~1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : static_cast<wchar_t>(c - 1);
    // Greek: α..ω less the final sigma, which folds to Σ.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9) return static_cast<wchar_t>(c - 0x20);
    // Cyrillic: а..я, then ѐ..џ.
    if (c >= 0x430 && c <= 0x44F) return static_cast<wchar_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
    // Full-width ａ..ｚ.
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<wchar_t>(c - 0x20);
    return c;
}

}  // namespace

std::wstring CaseFolded(const std::wstring& name) {
    std::wstring folded = name;
    for (wchar_t& c : folded) c = FoldedLetter(c);
    return folded;
}

std::wstring OutputName(const std::wstring& name, const std::string& hexName) {
    if (name.find_first_not_of(L". ") == std::wstring::npos) return std::wstring(hexName.begin(), hexName.end());
    std::wstring safe = name;
    for (wchar_t& c : safe)
        if (IsPathCharacter(c)) c = L'_';
    if (IsDeviceName(safe)) safe.insert(safe.begin(), L'_');
    return safe;
}
