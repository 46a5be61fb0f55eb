/*
 * Builds paths to fixture files from a folder named by an environment variable, and reads
 * tab-separated manifests. In a manifest the first line gives column names and each later
 * non-blank line becomes a row. Find maps a column name to its index and returns the cell from the
 * first row whose key matches.
 */
#include "Fixtures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fixtures {

std::string Path(const std::string& name) {
#ifdef _WIN32
    const char* dir = std::getenv("YOL_FIXTURES_WIN");
    const char separator = '\\';
#else
    const char* dir = std::getenv("YOL_FIXTURES");
    const char separator = '/';
#endif
    // Without the variable the folder is the current one, so "vol.img" becomes "./vol.img"
    // natively.
    std::string path = dir ? dir : ".";
    path.push_back(separator);
    path += name;
    return path;
}

static std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline yields no empty cell after a trailing tab, so "a\tb\t" gets a third, empty cell
    // added here.
    if (!line.empty() && line.back() == '\t') cells.push_back(std::string());
    return cells;
}

Table ReadTable(const std::string& name) {
    Table table;
    // A file that cannot be opened gives a table with no columns and no rows.
    std::ifstream in(Path(name));
    std::string line;
    if (std::getline(in, line)) table.columns = SplitTabs(line);
    while (std::getline(in, line)) {
        // Data rows lose a CRLF line's '\r' before splitting; empty lines are skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) table.rows.push_back(SplitTabs(line));
    }
    return table;
}

std::string Table::Find(const std::string& keyColumn, const std::string& key, const std::string& column) const {
    // columns.size() marks a name not found; when a name repeats, its last index wins.
    size_t k = columns.size(), c = columns.size();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == keyColumn) k = i;
        if (columns[i] == column) c = i;
    }
    if (k == columns.size() || c == columns.size()) return std::string();
    for (const auto& row : rows)
        if (k < row.size() && row[k] == key) return c < row.size() ? row[c] : std::string();
    return std::string();
}

}  // namespace fixtures
