#pragma once
#include <string>

namespace zeplo {

// The path given on the command line as it is to be opened. It arrives exactly as typed, so it is
// made absolute against the working folder and normalised the way a shell's "cd" reads it: repeated
// "/", "." parts and a trailing "/" go, ".." takes away the part before it. Nothing else is
// trimmed, so "Jay-Z" and "Album " open as themselves. Empty without one.
std::u16string CommandLinePath(const std::u16string& commandLine);

// The folder given on the command line, when there is one, replaces browseFolder. A file that
// exists (a file manager's "Open with") gives its folder, and is the one to play (file, when asked
// for; otherwise it is left as it was).
void ApplyCommandLine(const std::u16string& commandLine, std::u16string& browseFolder,
                      std::u16string* file = nullptr);
// The same against a given working folder.
void ApplyCommandLine(const std::u16string& commandLine, const std::u16string& workingFolder,
                      std::u16string& browseFolder);

// What the command line asks to play rather than to browse: a station's http:// or https:// URL as
// it is, or a play list file (.pls, .m3u, .m3u8) made absolute against the working folder; empty for
// a folder or a file.
std::u16string PlayTargetOf(const std::u16string& commandLine);

// listFolder gets browseFolder; browseFolder becomes its parent ("/" for a folder right under the
// root) and is kept in savedBrowseFolder. A folder without any "/" (a relative name) stays as it is.
void SplitStartFolder(std::u16string& browseFolder, std::u16string& listFolder,
                      std::u16string& savedBrowseFolder);

} // namespace zeplo
