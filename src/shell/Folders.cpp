/*
 * Storage for three folder paths shared across the shell, each starting empty.
 */
#include "shell/Folders.h"

namespace zeplo {

std::u16string BrowseFolder;
std::u16string ListFolder;
std::u16string SavedBrowseFolder;

} // namespace zeplo
