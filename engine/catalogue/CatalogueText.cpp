/*
 * Helpers for the catalogue's extension column. They find a name's extension, cut it to a byte
 * limit on a UTF-8 character boundary, and lower-case its ASCII letters.
 */
#include "CatalogueText.h"

#include <cwchar>

#include "platform/Platform.h"

// "$已删除和丢失的文件"
const wchar_t kLostFilesFolderName[] = L"$\u5DF2\u5220\u9664\u548C\u4E22\u5931\u7684\u6587\u4EF6";

namespace {

// The longest fn_ext stored, in bytes; a cut may make it shorter, never longer.
constexpr size_t kMaxExtensionBytes = 10;

}  // namespace

const wchar_t* FindExtension(const wchar_t* name) {
    if (!name) return nullptr;
    const wchar_t* dot = std::wcsrchr(name, L'.');
    return dot ? dot + 1 : nullptr;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string ExtensionOf(const wchar_t* name) {
    std::string text;
    // A name without a '.' skips the UTF-8 conversion and gives the empty text.
    if (FindExtension(name)) ExtensionOfUtf8(platform::WideToUtf8(name), &text);
    return text;
}

void ExtensionOfUtf8(const std::string& name, std::string* out) {
    out->clear();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    // The count of bytes after the last '.', which is 0 for "a.".
    size_t length = name.size() - dot - 1;
    if (length > kMaxExtensionBytes) {
        length = kMaxExtensionBytes;
        // Back off over continuation bytes (10xxxxxx) to the start of the character.
        while (length > 0 && (static_cast<unsigned char>(name[dot + 1 + length]) & 0xC0) == 0x80) --length;
    }
    // For example, the extension "abcdefghiÄ" is 11 bytes. It is cut to 10, but byte 10 continues
    // Ä, so it backs off to "abcdefghi".
    out->assign(name, dot + 1, length);
    for (char& c : *out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
