#include "CatalogueText.h"

#include <cwchar>

#include "platform/Platform.h"

// "$已删除和丢失的文件"
const wchar_t kLostFilesFolderName[] = L"$\u5DF2\u5220\u9664\u548C\u4E22\u5931\u7684\u6587\u4EF6";

namespace {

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
    const wchar_t* extension = FindExtension(name);
    if (!extension) return std::string();
    std::string text = platform::WideToUtf8(extension);
    if (text.size() > kMaxExtensionBytes) {
        size_t cut = kMaxExtensionBytes;
        // Back off over continuation bytes (10xxxxxx) to the start of the character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return LowerAscii(std::move(text));
}
