/*
 * Helpers for the NTFS scan tests: they run a volume scan while recording its progress callbacks,
 * list a scanned drive's folder tree, and turn fixture tables (a manifest of what was made on the
 * volume, and fls-style listings) into expected entries. Recorder gathers start, step and done
 * calls so tests can check their counts and order. ListTree walks folders from record 5 through
 * ListFolder and keys each row by its full Windows path. CompareWithFls and RowsUnderWrongNumber
 * then check that tree, or the scan table, against an fls listing record by record.
 */
#include "ScanSupport.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "Fixtures.h"
#include "ScanTable.h"
#include "platform/Platform.h"

namespace scantest {

// Folder that expected paths of orphaned entries are placed under; its row is also skipped when
// table rows are checked against fls.
const wchar_t* const kLostFolder = L"$已删除和丢失的文件";

namespace {

// A start that comes after any done sets callbackAfterDone. The total joins the two halves, e.g.
// high 1 and low 2 give 4294967298.
void OnStart(uint32_t low, uint32_t high, uint32_t scale, void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    if (r->dones) r->callbackAfterDone = true;
    ++r->starts;
    r->total = uint64_t(high) << 32 | low;
    r->scale = scale;
}

// Stores each step's 64-bit value and returns false from the stopAtStep-th step on (stopAtStep 3:
// the first two steps return true, the third false); stopAtStep 0 always returns true.
bool OnStep(uint32_t low, uint32_t high, void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    if (r->dones) r->callbackAfterDone = true;
    r->steps.push_back(uint64_t(high) << 32 | low);
    return r->stopAtStep == 0 || int(r->steps.size()) < r->stopAtStep;
}

void OnDone(void* user) { ++static_cast<Recorder*>(user)->dones; }

struct Listing {
    std::vector<Found> rows;
    std::vector<std::wstring> paths;
};

void OnListStart(int, int, void*) {}
// Copies one listed row into a Found and stores its path (the row's path text followed by its
// name) at the same index as the row.
bool OnListRow(const FileRow* row, int, bool, void* user) {
    Listing* l = static_cast<Listing*>(user);
    Found f;
    f.name = row->fn;
    f.size = row->size;
    f.isDeleted = row->isDeleted;
    f.isDir = row->isDir;
    f.id = row->id;
    f.pid = row->pid;
    f.record = row->record;
    f.firstSector = row->firSector;
    l->rows.push_back(f);
    l->paths.push_back(std::wstring(row->path) + row->fn);
    return true;
}
void OnListDone(void*) {}

// Gives columns.size() when no column has that name.
size_t Column(const fixtures::Table& t, const char* name) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i] == name) return i;
    return t.columns.size();
}

// Converts a slash-separated UTF-8 path to one on the given drive, e.g. 'E' and "a/b.txt" give
// L"E:\a\b.txt".
std::wstring WindowsPath(char drive, const std::string& path) {
    std::wstring wide = platform::Utf8ToWide(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return std::wstring(1, wchar_t(drive)) + L":\\" + wide;
}

// "a/b/c" gives "c"; a path without a slash is its own leaf.
std::string Leaf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b/c" gives "a/b"; without a slash the folder is empty.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool Recorder::Scan(char drive, bool deep) { return ScanWith(drive, deep, true, true, true); }

// Each flag chooses whether that callback is handed to the scan; an omitted one is passed as
// nullptr, while Scan passes all three.
bool Recorder::ScanWith(char drive, bool deep, bool withStart, bool withStep, bool withDone) {
    return ScanNtfsVolume(drive, withStart ? OnStart : nullptr, withStep ? OnStep : nullptr,
                          withDone ? OnDone : nullptr, this, deep);
}

// Depth-first over folders from record 5; each folder's 64-bit id goes to ListFolder as its low
// and high 32-bit halves.
std::map<std::wstring, Found> ListTree(char drive) {
    std::map<std::wstring, Found> tree;
    std::set<uint64_t> listed{5};
    std::vector<uint64_t> pending{5};
    while (!pending.empty()) {
        const uint64_t folder = pending.back();
        pending.pop_back();
        Listing listing;
        ListFolder(drive, uint32_t(folder), uint32_t(folder >> 32), OnListStart, OnListRow, OnListDone, 0, nullptr,
                   false, &listing);
        for (size_t i = 0; i < listing.rows.size(); ++i) {
            tree[listing.paths[i]] = listing.rows[i];
            // The listed set keeps a folder id from being queued twice, even if several rows or a
            // loop of parents name it.
            if (listing.rows[i].isDir && listed.insert(listing.rows[i].id).second) pending.push_back(listing.rows[i].id);
        }
    }
    return tree;
}

// The caller's condition is appended as is, so it must be a complete SQL where-expression.
int64_t CountRows(char drive, const std::string& where) {
    CScanTable table(drive);
    return table.Database().ExecScalar(table.Sql(("select count(*) from [%c] where " + where).c_str()));
}

std::vector<Expected> ExpectedEntries(const std::string& manifest, char drive) {
    const fixtures::Table t = fixtures::ReadTable(manifest);
    const size_t cPath = Column(t, "path"), cRecord = Column(t, "record"), cParent = Column(t, "parent"),
                 cKind = Column(t, "kind"), cSize = Column(t, "size"), cDeleted = Column(t, "deleted");
    // The entry that holds each record now: the last one made on it.
    std::map<uint64_t, size_t> holder;
    // Later rows overwrite earlier ones, so holder maps each record to the last row made on it.
    for (size_t i = 0; i < t.rows.size(); ++i) holder[std::stoull(t.rows[i][cRecord])] = i;

    std::vector<Expected> out;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& row = t.rows[i];
        const uint64_t record = std::stoull(row[cRecord]);
        // Rows whose record was later reused yield no entry.
        if (holder[record] != i) continue;
        // Walk up while each folder's record still holds that folder.
        std::string path = Leaf(row[cPath]);
        std::string folder = Folder(row[cPath]);
        uint64_t parent = std::stoull(row[cParent]);
        bool orphan = false;
        while (parent != 5) {
            const auto h = holder.find(parent);
            // If the parent's current holder is not the folder this path names, the entry is an
            // orphan and path keeps only what was built so far. Example: "a/b/c.txt" with parent
            // 30 held by "a/b" (parent 20) and 20 held by "a" (parent 5) yields "a/b/c.txt"; if 30
            // was later reused for "x", it stays "c.txt" and is an orphan.
            if (h == holder.end() || t.rows[h->second][cPath] != folder) {
                orphan = true;
                break;
            }
            path = Leaf(folder) + "/" + path;
            parent = std::stoull(t.rows[h->second][cParent]);
            folder = Folder(folder);
        }
        Expected e;
        e.manifestPath = row[cPath];
        e.record = record;
        e.size = std::stoull(row[cSize]);
        e.folder = row[cKind] == "folder";
        e.deleted = row[cDeleted] == "1";
        e.orphan = orphan;
        // Orphaned empty files that would sit directly in the lost folder are not expected.
        if (orphan && !e.folder && e.size == 0 && path.find('/') == std::string::npos) continue;
        // substr(3) drops the "E:\" that WindowsPath adds, so an orphan "b/c.txt" on 'E' becomes
        // "E:\" + kLostFolder + "\b\c.txt".
        e.path = orphan ? std::wstring(1, wchar_t(drive)) + L":\\" + kLostFolder + L"\\" +
                              WindowsPath(drive, path).substr(3)
                        : WindowsPath(drive, path);
        out.push_back(e);
    }
    return out;
}

std::vector<FlsEntry> FlsEntries(const std::string& table, char drive) {
    const fixtures::Table t = fixtures::ReadTable(table);
    const size_t cType = Column(t, "type"), cDeleted = Column(t, "deleted"), cRecord = Column(t, "record"),
                 cPath = Column(t, "path");
    std::vector<FlsEntry> out;
    for (const auto& row : t.rows) {
        // Skips rows too short for the path column, paths starting with '$' or holding ':', and
        // types other than "r" and "d".
        if (row.size() <= cPath) continue;
        const std::string& path = row[cPath];
        if (path.empty() || path[0] == '$' || path.find(':') != std::string::npos) continue;
        if (row[cType] != "r" && row[cType] != "d") continue;
        FlsEntry e;
        e.path = WindowsPath(drive, path);
        e.folder = row[cType] == "d";
        e.deleted = row[cDeleted] == "1";
        e.record = std::stoull(row[cRecord]);
        out.push_back(e);
    }
    return out;
}

// Counts the characters after the last backslash.
size_t LeafLength(const std::wstring& path) { return path.size() - path.rfind(L'\\') - 1; }

FlsComparison CompareWithFls(const std::map<std::wstring, Found>& tree, const std::vector<FlsEntry>& fls) {
    std::map<uint64_t, std::vector<const FlsEntry*>> byRecord;
    for (const FlsEntry& e : fls) byRecord[e.record].push_back(&e);
    FlsComparison out;
    for (const auto& [record, names] : byRecord) {
        const FlsEntry* e = names.front();
        // Among a record's names the longest leaf is compared (ties keep the first); a record with
        // several names whose chosen one is deleted is not checked.
        for (const FlsEntry* n : names)
            if (LeafLength(n->path) > LeafLength(e->path)) e = n;
        if (names.size() > 1 && e->deleted) continue;
        ++out.checked;
        out.linked += names.size() > 1;
        const auto found = tree.find(e->path);
        // A match needs the path present with the same id, folder flag and deleted flag.
        const bool right = found != tree.end() && found->second.id == record &&
                           (found->second.isDir != 0) == e->folder && (found->second.isDeleted == 1) == e->deleted;
        if (right) continue;
        (found == tree.end() ? out.missing : out.wrong)++;
        // Only the first five failing paths are kept as examples.
        if (out.missing + out.wrong <= 5) out.examples += " " + platform::WideToUtf8(e->path);
    }
    return out;
}

std::map<std::wstring, ManifestEntry> LiveManifestEntries(const std::string& manifest, char drive) {
    const fixtures::Table t = fixtures::ReadTable(manifest);
    const size_t cPath = Column(t, "path"), cKind = Column(t, "kind"), cSize = Column(t, "size"),
                 cSha = Column(t, "sha256"), cDeleted = Column(t, "deleted");
    const size_t needed = std::max({cPath, cKind, cSize, cSha, cDeleted});
    std::map<std::wstring, ManifestEntry> out;
    for (const auto& row : t.rows) {
        // Rows missing any needed column, and deleted rows, are left out.
        if (row.size() <= needed || row[cDeleted] == "1") continue;
        out[WindowsPath(drive, row[cPath])] = {std::stoull(row[cSize]), row[cSha], row[cKind] == "folder"};
    }
    return out;
}

std::map<uint64_t, std::set<std::string>> FlsNames(const char* table) {
    std::ifstream in(fixtures::Path(table));
    std::map<uint64_t, std::set<std::string>> names;
    std::string line;
    std::getline(in, line);  // the header
    // Each line's third field is its record, which gets the leaf of its path cut at the first ':',
    // e.g. "r\t0\t42\ta/b.txt:s" adds "b.txt" to 42.
    while (std::getline(in, line)) {
        // type, deleted, record, path
        const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        // Lines with fewer than four fields are skipped.
        if (c == std::string::npos) continue;
        std::string leaf = line.substr(c + 1);
        leaf = leaf.substr(leaf.rfind('/') == std::string::npos ? 0 : leaf.rfind('/') + 1);
        leaf = leaf.substr(0, leaf.find(':'));
        names[std::stoull(line.substr(b + 1, c - b - 1))].insert(leaf);
    }
    return names;
}

size_t RowsUnderWrongNumber(char drive, const char* fls, std::string* examples) {
    const auto truth = FlsNames(fls);
    CScanTable table(drive);
    size_t wrong = 0;
    for (CSqliteQuery q = table.Database().ExecQuery(table.Sql("select fn,id from [%c]")); !q.Eof(); q.NextRow()) {
        const std::string name = q.GetStringField(0);
        const uint64_t id = uint64_t(q.GetInt64Field(1));
        // The lost folder's row and ids at or above 2^48 are not compared.
        if (name == platform::WideToUtf8(kLostFolder) || id >= (uint64_t(1) << 48)) continue;
        const auto at = truth.find(id);
        // A row is right when fls lists its name under its id; only the first three wrong ones go
        // into examples.
        if (at != truth.end() && at->second.count(name)) continue;
        if (++wrong <= 3) *examples += "\n  " + std::to_string(id) + " " + name;
    }
    return wrong;
}

}  // namespace scantest
