/*
 * Builds SQL conditions from the search filters and runs them against a drive's catalogue table.
 * RunSearch collects clauses and their positional parameters into a SearchCondition. In flat mode
 * it streams every matching row; otherwise it resolves the folder path to an id and walks the
 * folder tree depth first on an explicit stack, with one reused query per folder. Each row reaches
 * the callback as a CFileRowImage that lives only for that call. SearchFiles is the entry point
 * whose 64-bit values arrive as 32-bit halves.
 */
#include "CatalogueSearch.h"

#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CatalogueRow.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace {

// ResolveFolderPath returns this when a component is not found among its parent's folder rows, and
// RunSearch passes it on unchanged as the folder id.
constexpr uint64_t kMissingFolder = ~static_cast<uint64_t>(0);

// A sub-folder noted while its parent's rows are walked and searched later from the stack; its
// name extends the parent's path text.
struct ChildFolder {
    uint64_t id;
    std::string name;  // UTF-8
};

// A query run once per folder: compiled at its first run, then reset and bound
// again for each folder (compiling costs more than a small folder's query).
class CRepeatedQuery {
public:
    CRepeatedQuery(CScanTable& table, std::string sql) : m_table(table), m_sql(std::move(sql)) {}

    CSqliteQuery& Run(const SqlParams& params) {
        // The same query object is returned each time, and a later Run resets it, so a caller must
        // finish reading one folder's rows before running the next folder, as SearchFolderTree
        // does.
        if (!m_query) m_query.emplace(m_table.Database().ExecQuery(m_sql, params));
        else m_query->Rerun(params);
        return *m_query;
    }

private:
    CScanTable& m_table;
    std::string m_sql;
    std::optional<CSqliteQuery> m_query;
};

// The condition is appended after "pid=?", so a non-empty one needs the leading " and " and an
// empty one adds nothing.
std::string WhereClause(const SearchCondition& condition) {
    return condition.sql.empty() ? std::string() : " and " + condition.sql;
}

void AddClause(SearchCondition& condition, const std::string& clause) {
    // Each clause's '?' values must be pushed in the same order the clauses are added, because
    // parameters bind by position.
    if (!condition.sql.empty()) condition.sql += " and ";
    condition.sql += clause;
}

}  // namespace

uint64_t ResolveFolderPath(CScanTable& table, uint64_t rootId, const std::wstring& path) {
    std::vector<std::wstring> components;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find(L'\\', at);
        const size_t end = slash == std::wstring::npos ? path.size() : slash;
        // Empty pieces from doubled, leading or trailing backslashes are dropped, so
        // "C:\Windows\System32\" gives "C:", "Windows" and "System32".
        if (end > at) components.push_back(path.substr(at, end - at));
        if (slash == std::wstring::npos) break;
        at = slash + 1;
    }
    // The first component is the drive, so an empty path or one naming only the drive resolves to
    // the root.
    if (components.size() < 2) return rootId;

    CSqliteStatement lookup =
        table.Database().CompileStatement(table.Sql("Select id from [%c] where pid=? and isDir<>0 and fn=?"));
    uint64_t current = rootId;
    // Component i is looked up under the folder found for component i-1. If two folder rows under
    // one parent share a name, only the first row the statement returns is followed.
    for (size_t i = 1; i < components.size(); ++i) {
        lookup.BindInt64(1, static_cast<int64_t>(current));
        lookup.BindText(2, platform::WideToUtf8(components[i]));
        if (!lookup.Step()) return kMissingFolder;
        current = static_cast<uint64_t>(lookup.GetInt64(0));
        // Resetting lets the same compiled statement be bound again for the next component.
        lookup.Reset();
    }
    return current;
}

void SearchFlat(CScanTable& table, const SearchCondition& condition, SearchRowCallback row, void* user) {
    CSqliteQuery query = table.Database().ExecQuery(
        table.Sql("select * from [%c] where ") + (condition.sql.empty() ? "1" : condition.sql), condition.params);
    for (; !query.Eof(); query.NextRow()) {
        const CFileRowImage image(CatalogueRow::Read(query), std::wstring());
        if (!row(image.Get(), user)) return;
    }
}

namespace {

std::string FolderRowsSql(CScanTable& table, const SearchCondition& condition) {
    return table.Sql("select * from [%c] where pid=?") + WhereClause(condition);
}

SqlParams FolderRowsParams(uint64_t folderId, const SearchCondition& condition) {
    // The pid '?' comes first in FolderRowsSql's text, so its value leads and the condition's own
    // parameters follow in their order.
    SqlParams params{SqlValue::UInt(folderId)};
    params.insert(params.end(), condition.params.begin(), condition.params.end());
    return params;
}

bool ReadFolderRows(CSqliteQuery& query, SearchRowCallback row, void* user, const std::wstring& path) {
    // Returns false only when the folder has no matching rows; a callback that stops early still
    // gives true.
    if (query.Eof()) return false;
    for (; !query.Eof(); query.NextRow()) {
        const CFileRowImage image(CatalogueRow::Read(query), path);
        if (!row(image.Get(), user)) break;
    }
    return true;
}

// One pass over a folder's rows: those the condition matches go to the row
// callback (until it answers false), and the sub-folders are collected when
// asked for. A folder found twice with the same id and name (deep-scan copies
// of one record) is collected once.
void SearchOneFolder(CSqliteQuery& query, SearchRowCallback row, void* user, const std::wstring& path,
                     std::vector<ChildFolder>* children) {
    // The last column is the condition's 0/1 answer, which SearchFolderTree's query appends after
    // the table's columns.
    const int matchColumn = query.NumFields() - 1;
    bool rowsWanted = true;
    std::set<std::pair<uint64_t, std::string>> seen;
    for (; !query.Eof(); query.NextRow()) {
        if (rowsWanted && query.GetIntField(matchColumn) != 0) {
            const CFileRowImage image(CatalogueRow::Read(query), path);
            // A false answer stops reporting rows for this folder only. Sub-folders are still
            // collected, and the next folder reports rows again.
            rowsWanted = row(image.Get(), user);
        }
        if (children && query.GetIntField(kColIsDir) != 0) {
            ChildFolder child{query.GetUInt64Field(kColId), query.GetStringField(kColFn)};
            if (seen.insert({child.id, child.name}).second) children->push_back(std::move(child));
        }
        // The loop ends early only when neither rows nor sub-folders are needed any more.
        if (!rowsWanted && !children) break;
    }
}

}  // namespace

bool SearchFolderRows(CScanTable& table, uint64_t folderId, const SearchCondition& condition, SearchRowCallback row,
                      void* user, const std::wstring& path) {
    CSqliteQuery query =
        table.Database().ExecQuery(FolderRowsSql(table, condition), FolderRowsParams(folderId, condition));
    return ReadFolderRows(query, row, user, path);
}

void SearchFolderTree(CScanTable& table, uint64_t folderId, const SearchCondition& condition,
                      const std::wstring& path, bool recurse, SearchFolderCallback folder, SearchRowCallback row,
                      void* user) {
    // An explicit stack instead of recursion: a crafted catalogue may nest
    // folders deeper than the thread's stack would allow.
    struct Frame {
        uint64_t id;
        std::wstring path;
        std::vector<ChildFolder> children;
        // Index of the next child in children to enter.
        size_t next;
    };
    std::vector<Frame> stack;
    // Ids of the folders whose frames are on the stack, meaning the current path from the start
    // folder.
    std::unordered_set<uint64_t> onPath;
    // Every row of a folder with the condition's answer as the last column: the
    // matching rows and the sub-folders come from one walk of the folder.
    CRepeatedQuery folderQuery(table, "select *,(" + (condition.sql.empty() ? std::string("1") : condition.sql) +
                                          ")" + table.Sql(" from [%c] where pid=?"));
    SqlParams params = condition.params;
    // This slot at the back receives each folder's id.
    params.push_back(SqlValue::UInt(0));

    // Searches one folder, collecting its sub-folders; true when they are to be walked.
    auto enter = [&](uint64_t id, const std::wstring& text, std::vector<ChildFolder>& children) {
        // The folder callback gets the path as ANSI text before the folder's rows are read.
        if (folder && !folder(platform::WideToAnsi(text).c_str(), user)) return false;
        params.back() = SqlValue::UInt(id);
        // Without recurse no children are collected, so only the start folder is searched.
        SearchOneFolder(folderQuery.Run(params), row, user, text, recurse ? &children : nullptr);
        return recurse;
    };

    std::vector<ChildFolder> rootChildren;
    // If the folder callback declines the start folder, nothing is searched at all.
    if (!enter(folderId, path, rootChildren)) return;
    stack.push_back(Frame{folderId, path, std::move(rootChildren), 0});
    onPath.insert(folderId);
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Once all of its children are done, the folder leaves the current path, so another branch
        // may enter it again.
        if (top.next == top.children.size()) {
            onPath.erase(top.id);
            stack.pop_back();
            continue;
        }
        // The child is copied and childPath is built from top before push_back, which may
        // reallocate the stack and leave top dangling.
        const ChildFolder child = top.children[top.next++];
        // Entering a folder already on the current path would loop; an example is a child whose id
        // equals its grandparent's.
        if (onPath.count(child.id)) continue;
        // For example, "C:\Windows\" with child "System32" gives "C:\Windows\System32\".
        std::wstring childPath = top.path + platform::Utf8ToWide(child.name) + L"\\";
        std::vector<ChildFolder> grandchildren;
        if (!enter(child.id, childPath, grandchildren)) continue;
        stack.push_back(Frame{child.id, std::move(childPath), std::move(grandchildren), 0});
        onPath.insert(child.id);
    }
}

bool RunSearch(char drive, NotifyCallback begin, SearchFolderCallback folder, SearchRowCallback row,
               NotifyCallback end, const wchar_t* folderPath, const wchar_t* namePattern, bool glob,
               int deletedFilter, bool recurse, bool useSize, int minimumKB, int maximumKB, int dateField,
               uint64_t from, uint64_t to, uint64_t rootId, void* user) {
    // row, folderPath and namePattern are required; begin, folder and end may be null.
    if (!row || !folderPath || !namePattern) return false;
    CScanTable table(drive);

    std::wstring pattern(namePattern);
    bool flat = false;
    // A trailing "/q" selects flat mode and is stripped, so "*.txt/q" searches "*.txt" over the
    // whole table. The pattern "/q" alone is taken as the literal pattern.
    if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, L"/q") == 0) {
        pattern.resize(pattern.size() - 2);
        flat = true;
    }

    SearchCondition condition;
    // glob matches case-sensitively with * and ?, while like uses % and _.
    AddClause(condition, glob ? "fn glob ?" : "fn like ?");
    condition.params.push_back(SqlValue::Str(platform::WideToUtf8(pattern)));
    if (useSize) {
        AddClause(condition, "size>=? and size<=?");
        // Negative limits clamp to 0, then kilobytes become bytes: minimumKB 4 gives 4096. Both
        // bounds are inclusive.
        condition.params.push_back(SqlValue::UInt(static_cast<uint64_t>(minimumKB > 0 ? minimumKB : 0) * 1024));
        condition.params.push_back(SqlValue::UInt(static_cast<uint64_t>(maximumKB > 0 ? maximumKB : 0) * 1024));
    }
    // A deletedFilter of 1 keeps deleted rows and 2 keeps the rest; any other value adds no
    // clause.
    if (deletedFilter == 1) AddClause(condition, "isDeleted =1");
    if (deletedFilter == 2) AddClause(condition, "isDeleted <>1");
    static const char* const kDateColumns[] = {"created", "modified", "accessed"};
    // Values 0, 1 and 2 pick created, modified and accessed; any other value applies no date
    // filter, and from and to are inclusive.
    if (dateField >= 0 && dateField <= 2) {
        const std::string column = kDateColumns[dateField];
        AddClause(condition, column + ">=? and " + column + "<=?");
        condition.params.push_back(SqlValue::UInt(from));
        condition.params.push_back(SqlValue::UInt(to));
    }

    const std::wstring path(folderPath);
    // Flat mode does not resolve the path, and the search covers every row of the table.
    const uint64_t folderId = flat ? rootId : ResolveFolderPath(table, rootId, path);
    if (begin) begin(user);
    if (flat)
        SearchFlat(table, condition, row, user);
    else
        SearchFolderTree(table, folderId, condition, path, recurse, folder, row, user);
    if (end) end(user);
    return true;
}

bool SearchFiles(char drive, NotifyCallback begin, SearchFolderCallback folder, SearchRowCallback row,
                 NotifyCallback end, const wchar_t* folderPath, const wchar_t* namePattern, bool glob,
                 int deletedFilter, bool recurse, bool useSize, int minimumKB, int maximumKB, int dateField,
                 uint32_t fromLow, uint32_t fromHigh, uint32_t toLow, uint32_t toHigh, uint32_t rootIdLow,
                 uint32_t rootIdHigh, void* user) {
    // Rebuilds a 64-bit value from its halves: high 1 and low 2 give 0x100000002.
    auto join = [](uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; };
    return RunSearch(drive, begin, folder, row, end, folderPath, namePattern, glob, deletedFilter, recurse, useSize,
                     minimumKB, maximumKB, dateField, join(fromLow, fromHigh), join(toLow, toHigh),
                     join(rootIdLow, rootIdHigh), user);
}
