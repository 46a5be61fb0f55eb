/*
 * Selects the named columns from the drive's scan table and turns each result row into its fields
 * joined with a trailing '|'. The multiset ignores row order but keeps duplicate rows.
 */
#include "ScanTableLines.h"

#include "ScanTable.h"

namespace scantable {

std::multiset<std::string> Lines(char drive, const std::string& columns) {
    std::multiset<std::string> rows;
    CScanTable table(drive);
    CSqliteQuery q = table.Database().ExecQuery(table.Sql(("select " + columns + " from [%c]").c_str()));
    const int fields = q.NumFields();
    for (; !q.Eof(); q.NextRow()) {
        std::string line;
        for (int i = 0; i < fields; ++i) line += std::string(q.GetStringField(i)) + "|";
        rows.insert(line);
    }
    return rows;
}

}  // namespace scantable
