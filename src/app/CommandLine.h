#pragma once
#include <string>

namespace zeplo {

// The command line, when given, replaces browseFolder and loses one trailing space and then one
// trailing upper-case "Z" (launchers append them).
void ApplyCommandLine(const std::u16string& commandLine, std::u16string& browseFolder);

// listFolder gets browseFolder; browseFolder becomes its parent ("/" for a folder right under the
// root) and is kept in savedBrowseFolder. A folder without any "/" (a relative name) stays as it is.
void SplitStartFolder(std::u16string& browseFolder, std::u16string& listFolder,
                      std::u16string& savedBrowseFolder);

} // namespace zeplo
