// The folder listing behind ListFolder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine.h"

// The extensions of a filter's list text, ('jpg','jpeg','psd') and the like (ANSI
// text), as UTF-8 items lower-cased like fn_ext. The items are taken as data: a
// quote inside an item belongs to it. Empty items are dropped.
std::vector<std::string> ParseExtensionList(const char* listText);

bool QueryFolderRows(char drive, uint64_t folderId, ListStartCallback start, ListRowCallback row, NotifyCallback done,
                     int filterMode, const char* extensionList, bool hideEmptyFolders, void* user);
