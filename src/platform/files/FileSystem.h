#pragma once
#include <string_view>

namespace zeplo {

// Creates a folder and the folders above it that are missing, each with mode (less the umask).
// True when the folder exists afterwards.
bool CreateFolderTree(std::u16string_view path, unsigned mode = 0777);
// Whether path names an existing folder.
bool FolderExists(std::u16string_view path);
// Whether path names an existing entry of any kind.
bool PathExists(std::u16string_view path);
// Renames within one file system, replacing an existing target atomically.
bool RenamePath(std::u16string_view from, std::u16string_view to);
// Removes a file.
bool RemoveFile(std::u16string_view path);
// Makes the entries of a folder (a rename into it, say) durable.
bool SyncFolder(std::u16string_view path);

} // namespace zeplo
