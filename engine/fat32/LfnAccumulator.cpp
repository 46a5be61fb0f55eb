#include "LfnAccumulator.h"

#include <algorithm>

#include "platform/Platform.h"

namespace {

constexpr uint8_t kUnderscore = 0x5F;
// A first name byte of 0x05 stands for a real 0xE5 (a lead byte in some code
// pages), since 0xE5 there marks a deleted entry.
constexpr uint8_t kEscapedE5 = 0x05;
constexpr uint8_t kLowerCaseBase = 0x08;       // case byte: show the base name in lower case
constexpr uint8_t kLowerCaseExtension = 0x10;  // case byte: show the extension in lower case

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Appends the units of one run of a long-name entry up to its first 0; true when
// the run held a 0 (the name ends in it).
bool AppendRun(const FatDirEntry& entry, uint32_t offset, int count, std::u16string* name) {
    char16_t units[6];
    for (int i = 0; i < count; ++i) units[i] = entry.U16(offset + 2 * i);
    const bool ends = HasNulChar(units, count);
    for (int i = 0; i < count && units[i] != 0; ++i) name->push_back(units[i]);
    return ends;
}

}  // namespace

bool HasNulChar(const char16_t* chars, int count) {
    for (int i = 0; i < count; ++i) {
        if (chars[i] == 0) return true;
    }
    return false;
}

std::wstring Utf16UnitsToWide(const std::u16string& units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (sizeof(wchar_t) == 2) {
            out.push_back(static_cast<wchar_t>(unit));
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const uint32_t code = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                  (static_cast<uint32_t>(units[i + 1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(code));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(unit));
        }
    }
    return out;
}

std::wstring CLfnAccumulator::ShortName(const FatDirEntry& entry) const {
    std::string base(reinterpret_cast<const char*>(entry.Bytes()) + FatDirEntry::kNameOffset, 8);
    const std::string extension(reinterpret_cast<const char*>(entry.Bytes()) + FatDirEntry::kExtensionOffset, 3);
    // The deleted mark has replaced the first letter, which is lost.
    if (entry.IsDeleted()) base[0] = static_cast<char>(kUnderscore);
    else if (entry.FirstByte() == kEscapedE5) base[0] = static_cast<char>(FatDirEntry::kDeletedMark);
    const uint8_t caseBits = entry.Byte(FatDirEntry::kCaseOffset);
    std::string name = Trim(base);
    std::string trimmedExtension = Trim(extension);
    // Windows keeps an all-lower-case 8.3 name as upper case plus these bits.
    if (caseBits & kLowerCaseBase) name = LowerAscii(name);
    if (caseBits & kLowerCaseExtension) trimmedExtension = LowerAscii(trimmedExtension);
    if (!trimmedExtension.empty()) name += "." + trimmedExtension;
    if (entry.IsDeleted()) return DeletedShortName(name);
    return platform::AnsiToWide(name);
}

// A deleted short name's second byte is the character it is, but in a
// double-byte code page the lost first byte may have been the lead byte of a
// character whose trail byte is left. Read as text of its own, a high trail
// byte takes the next byte as its trail (the rest of the name falls out of
// step, or pairs into a character nobody typed). Where the second byte is a
// high byte, the name is read both ways, from its second byte and with the
// left byte as an underscore, and the reading the bytes bear out better is
// shown:
// - only one of them is whole text: that one;
// - else the left trail byte, unless reading it as a lead gives fewer pairs
//   with an ASCII trail (such pairs are rare characters; A中A keeps its 中,
//   中A loses the trail of its 中).
// An ASCII second byte stays itself: '@' or '[' may be a trail byte too, but
// they are far likelier the characters they are (M@IL.TXT), and every other
// reader shows them so.
std::wstring CLfnAccumulator::DeletedShortName(const std::string& name) {
    const std::wstring wide = platform::AnsiToWide(name);
    if (name.size() < 2 || static_cast<uint8_t>(name[1]) < 0x80 || !platform::AnsiHasLeadBytes()) return wide;
    std::string realigned = name;
    realigned[1] = static_cast<char>(kUnderscore);
    const std::wstring shifted = platform::AnsiToWide(realigned);
    if (!IsWholeText(realigned, shifted)) return wide;
    if (!IsWholeText(name, wide)) return shifted;
    return AsciiTrailPairs(realigned) <= AsciiTrailPairs(name) ? shifted : wide;
}

// Pairs of a high byte and an ASCII byte, reading each byte from 0x81 on as a
// lead byte with the byte after it as its trail.
int CLfnAccumulator::AsciiTrailPairs(const std::string& ansi) {
    int pairs = 0;
    for (size_t i = 0; i + 1 < ansi.size(); ++i) {
        if (static_cast<uint8_t>(ansi[i]) < 0x81) continue;
        if (static_cast<uint8_t>(ansi[i + 1]) < 0x80) ++pairs;
        ++i;
    }
    return pairs;
}

// Whether every byte of the ANSI text became a character: only then does the
// text come back byte for byte from its conversion.
bool CLfnAccumulator::IsWholeText(const std::string& ansi, const std::wstring& wide) {
    return !wide.empty() && platform::WideToAnsi(wide) == ansi;
}

// The first array position whose long-name entries belong to the short entry. A
// live short entry keeps only the long-name entries next to it that carry its
// checksum: others are left over from an entry that was deleted (or lie in another
// directory's cluster) and would give it a name that is not its own. A deleted
// short entry has lost its first name byte, so its checksum cannot be compared.
size_t CLfnAccumulator::FirstNameEntry() const {
    const FatDirEntry& shortEntry = entries_.back();
    size_t first = entries_.size() - 1;
    if (shortEntry.IsDeleted()) return 0;
    const uint8_t checksum = shortEntry.ShortNameChecksum();
    while (first > 0 && entries_[first - 1].Byte(FatDirEntry::kLfnChecksumOffset) == checksum &&
           entries_[first - 1].FirstByte() != FatDirEntry::kDeletedMark)
        --first;
    return first;
}

// The long-name entries stand in the array in disk order, the last part of the
// name first; the one just before the short entry holds the name's beginning.
std::wstring CLfnAccumulator::LongName(size_t first) const {
    std::u16string name;
    const size_t last = first + std::min(entries_.size() - 2 - first, kMaxNameEntries - 1);
    for (size_t p = last + 1; p-- > first;) {
        const FatDirEntry& entry = entries_[p];
        if (AppendRun(entry, FatDirEntry::kLfnChars1Offset, 5, &name)) break;
        if (AppendRun(entry, FatDirEntry::kLfnChars2Offset, 6, &name)) break;
        if (AppendRun(entry, FatDirEntry::kLfnChars3Offset, 2, &name)) break;
    }
    return Utf16UnitsToWide(name);
}

FatEntryInfo* CLfnAccumulator::BuildEntry(uint32_t parentCluster) {
    built_.reset();
    if (entries_.empty()) return nullptr;
    const FatDirEntry& shortEntry = entries_.back();
    const size_t first = FirstNameEntry();
    const std::wstring name = first + 1 == entries_.size() ? ShortName(shortEntry) : LongName(first);
    built_.reset(new FatEntryInfo());
    built_->FromDirEntry(name, shortEntry, parentCluster);
    return built_.get();
}
