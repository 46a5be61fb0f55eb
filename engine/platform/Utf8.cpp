// UTF-8 <-> wchar_t (UTF-16 on Windows, UTF-32 on POSIX), without OS help.
#include "platform/Platform.h"

namespace platform {
namespace {

// Stands in for every byte sequence or wide value that cannot be converted, so a bad name still
// yields text of roughly its length.
constexpr char32_t kReplacement = 0xFFFD;

// With a 2-byte wchar_t, code points above the BMP become a surrogate pair; U+1F600 gives 0xF600
// after the subtraction, so 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendCodePoint(std::wstring& out, char32_t cp) {
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

// Chooses 1 to 4 bytes by range; WideToUtf8 passes only values up to 0x10FFFF that are not
// surrogates.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t extra;
        char32_t cp;
        if (lead < 0x80) { out.push_back(lead); ++i; continue; }
        // Stray continuation bytes 0x80-0xBF, the always-overlong leads 0xC0/0xC1 and 0xF5-0xFF
        // fall through to the replacement below.
        if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; }
        else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; }
        else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; }
        else { AppendCodePoint(out, kReplacement); ++i; continue; }
        // A sequence cut off by the end of the text gives one replacement, and decoding resumes at
        // the next byte.
        if (extra > n - i - 1) { AppendCodePoint(out, kReplacement); ++i; continue; }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800; F4 90 80 80 exceeds
        // 0x10FFFF, and ED A0 80 is a surrogate.
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendCodePoint(out, kReplacement);
            // Advancing only past the lead keeps valid bytes after a bad lead: E0 41 gives U+FFFD
            // followed by 'A'.
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += extra + 1;
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    WideToUtf8(text.data(), text.size(), &out);
    return out;
}

// Clears and refills the caller's string, so a buffer reused across calls stops allocating once it
// is big enough.
void WideToUtf8(const wchar_t* text, size_t length, std::string* result) {
    std::string& out = *result;
    out.clear();
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2) {
            cp &= 0xFFFF;
            // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
            // 0x10000+(0x3D<<10)+0x200 = 0x1F600.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
                const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        // Unpaired surrogates of either kind, and values above 0x10FFFF with a 4-byte wchar_t,
        // become U+FFFD.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
        AppendUtf8(out, cp);
    }
}

}  // namespace platform
