// A drive's scan table as text, for tests that compare what two scans listed.
#pragma once

#include <set>
#include <string>

namespace scantable {

// One line per row of the drive's table: the columns named (a select list,
// "record,id,pid,fn"), each followed by '|'.
std::multiset<std::string> Lines(char drive, const std::string& columns);

}  // namespace scantable
