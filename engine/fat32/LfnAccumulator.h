// Gathers the raw entries of a directory from the last short entry on: the
// long-name entries met since, then the short entry that ends the run. Builds the
// run's decoded entry with its long name, or its 8.3 name when it has none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FatDirEntry.h"
#include "FatEntryInfo.h"

class CLfnAccumulator {
public:
    void Add(const FatDirEntry& entry) { entries_.push_back(entry); }
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    const std::vector<FatDirEntry>& Entries() const { return entries_; }

    // The entry of the gathered run (the last element is its short entry), or null
    // when nothing was gathered. The accumulator keeps it until the next call.
    FatEntryInfo* BuildEntry(uint32_t parentCluster);

    // The most long-name entries a name is built from.
    static constexpr size_t kMaxNameEntries = 21;

private:
    std::wstring ShortName(const FatDirEntry& entry) const;
    // The 8.3 name of a deleted entry (its first byte already an underscore) as text.
    static std::wstring DeletedShortName(const std::string& name);
    static bool IsWholeText(const std::string& ansi, const std::wstring& wide);
    static int AsciiTrailPairs(const std::string& ansi);
    size_t FirstNameEntry() const;
    std::wstring LongName(size_t first) const;

    std::vector<FatDirEntry> entries_;
    std::unique_ptr<FatEntryInfo> built_;
};

// Whether one of the first `count` characters is 0.
bool HasNulChar(const char16_t* chars, int count);
// UTF-16 units as a wide string: surrogate pairs become one character where
// wchar_t holds code points; an unpaired surrogate becomes U+FFFD there.
std::wstring Utf16UnitsToWide(const std::u16string& units);
