// Where the test volumes and their manifests live, for both builds.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// Path of a file in the fixture folder (YOL_FIXTURES natively; under Wine the
// same folder as a Windows path, YOL_FIXTURES_WIN).
std::string Path(const std::string& name);

// A tab-separated manifest: the first line names the columns.
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // The value of `column` in the first row whose `keyColumn` equals `key`; empty when none.
    std::string Find(const std::string& keyColumn, const std::string& key, const std::string& column) const;
};
Table ReadTable(const std::string& name);

}  // namespace fixtures
