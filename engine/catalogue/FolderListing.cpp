#include "FolderListing.h"

#include <vector>

#include "CatalogueRow.h"
#include "CatalogueText.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

// The root folder's id on NTFS; a listing of folder 0 means it on every volume.
constexpr uint64_t kDefaultFolderId = 5;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Where the quoted item that opens at `open` ends: the first quote after it that
// is followed, blanks aside, by a comma or the end of the list.
size_t ClosingQuote(const std::wstring& text, size_t open) {
    for (size_t q = text.find(L'\'', open + 1); q != std::wstring::npos; q = text.find(L'\'', q + 1)) {
        size_t after = q + 1;
        while (after < text.size() && IsBlank(text[after])) ++after;
        if (after == text.size() || text[after] == L',') return q;
    }
    return std::wstring::npos;
}

// Whether a row's name may stand for another name: one holding a character the
// code page could not read (U+FFFD, or '?', which no FAT or NTFS name holds),
// or the 8.3 name of a deleted FAT entry, whose first character is lost and
// shown as '_' (a deleted name of 8.3 shape beginning with '_').
const char* const kUncertainNameSql =
    "(instr(fn,char(65533))>0 or instr(fn,'?')>0 or (isDeleted=1 and substr(fn,1,1)='_' and instr(fn,' ')=0 and"
    " ((instr(fn,'.')=0 and length(fn)<=8) or (instr(fn,'.') between 2 and 9 and"
    " length(fn)-instr(fn,'.') between 1 and 3 and instr(substr(fn,instr(fn,'.')+1),'.')=0))))";
// What tells one entry from another where the name may not: its first
// cluster or record, size and times.
const std::string kEntryKeySql = std::string("(case when ") + kUncertainNameSql +
                                 " then id||':'||size||':'||created||':'||modified else '' end)";

}  // namespace

std::vector<std::string> ParseExtensionList(const char* listText) {
    std::vector<std::string> items;
    if (!listText) return items;
    std::wstring text = Trim(platform::AnsiToWide(listText));
    if (!text.empty() && text.front() == L'(') text.erase(0, 1);
    if (!text.empty() && text.back() == L')') text.pop_back();

    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size()) break;
        std::wstring item;
        size_t next;
        const size_t close = text[at] == L'\'' ? ClosingQuote(text, at) : std::wstring::npos;
        if (close != std::wstring::npos) {
            item = text.substr(at + 1, close - at - 1);
            next = text.find(L',', close);
        } else {
            next = text.find(L',', at);
            item = Trim(text.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at));
        }
        if (!item.empty()) items.push_back(LowerAscii(platform::WideToUtf8(item)));
        if (next == std::wstring::npos) break;
        at = next + 1;
    }
    return items;
}

bool QueryFolderRows(char drive, uint64_t folderId, ListStartCallback start, ListRowCallback row, NotifyCallback done,
                     int filterMode, const char* extensionList, bool hideEmptyFolders, void* user) {
    CScanTable table(drive);
    if (folderId == 0) folderId = kDefaultFolderId;

    SqlParams params{SqlValue::UInt(folderId)};
    std::string condition;
    if (filterMode == FILTER_HIDE_LISTED || filterMode == FILTER_SHOW_ONLY_LISTED) {
        std::string list = "(";
        for (const std::string& item : ParseExtensionList(extensionList)) {
            if (params.size() > 1) list += ',';
            list += '?';
            params.push_back(SqlValue::Str(item));
        }
        list += ')';
        // Folders always pass the filter.
        condition = filterMode == FILTER_HIDE_LISTED
                        ? " and (isDir<>0 or fn_ext not in " + list + " or fn_ext is null) "
                        : " and (isDir<>0 or fn_ext in " + list + ") ";
    }

    table.FillPaths(folderId);

    // Rows of one name merge into one, except that a file and a folder sharing a
    // name are both listed. The merged row is a present one where there is one:
    // with max() in the query, SQLite takes the other columns from its row.
    // A name that stands for a name partly lost (see kUncertainNameSql) may be
    // shared by entries whose own names differ: each such entry is listed, and
    // only copies of one entry (found twice by a scan) merge.
    std::vector<CatalogueRow> rows;
    {
        CSqliteQuery query = table.Database().ExecQuery(
            table.Sql("select *,max(isDeleted<>1) from [%c] where pid=? ") + condition +
                "group by fn,isDir<>0," + kEntryKeySql + " order by isDir DESC,fn",
            params);
        for (; !query.Eof(); query.NextRow()) rows.push_back(CatalogueRow::Read(query));
    }
    if (rows.empty()) return false;

    const int n = static_cast<int>(rows.size());
    const int step = n / 100 > 0 ? n / 100 : 1;
    start(n, 100, user);
    for (int i = 0; i < n; ++i) {
        const CatalogueRow& entry = rows[static_cast<size_t>(i)];
        if (hideEmptyFolders && entry.isDir > 0 &&
            table.Database().ExecScalar(table.Sql("select count(*) from [%c] where pid=?"),
                                        {SqlValue::UInt(entry.id)}) < 1)
            continue;
        const CFileRowImage image(entry, platform::Utf8ToWide(entry.path));
        if (!row(image.Get(), i, i % step == 0, user)) break;
    }
    done(user);
    return true;
}

bool ListFolder(char drive, uint32_t folderIdLow, uint32_t folderIdHigh, ListStartCallback start,
                ListRowCallback row, NotifyCallback done, int filterMode, const char* extensionList,
                bool hideEmptyFolders, void* user) {
    if (!start || !row || !done) return false;
    const uint64_t folderId = (static_cast<uint64_t>(folderIdHigh) << 32) | folderIdLow;
    return QueryFolderRows(drive, folderId, start, row, done, filterMode, extensionList, hideEmptyFolders, user);
}
