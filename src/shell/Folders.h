#pragma once
#include <string>

namespace zeplo {

// The folder whose subfolders the album list shows.
extern std::u16string BrowseFolder;
// The folder whose music files the file list shows.
extern std::u16string ListFolder;
// BrowseFolder as it was set at start.
extern std::u16string SavedBrowseFolder;

} // namespace zeplo
