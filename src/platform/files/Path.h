#pragma once
#include <string>
#include <string_view>

namespace zeplo {

// Paths are UTF-16 inside the program and bytes on disk. The conversion is lossless for every name the
// file system can hold: a byte that is not part of valid UTF-8 becomes U+DC80..U+DCFF and turns back
// into that byte, so a file whose name is not UTF-8 can still be listed and opened. "/" is the
// separator and the root.
std::string NativePath(std::u16string_view wide);
std::u16string WidePath(std::string_view native);
// WidePath into out, reusing its storage: for loops that convert one name after another.
void AssignWidePath(std::string_view native, std::u16string& out);

// The folder of the running program (from /proc/self/exe), without a trailing "/"; "/" for a program in
// the root, empty when the link cannot be read.
std::u16string ProgramFolder();

// The process's working folder; empty when it cannot be read (removed, say).
std::u16string CurrentFolder();

// The path with one "/" between folder and name (none added when folder is empty or ends in "/").
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// The folder part of a path: everything before its last "/", "/" when that is the first character,
// empty when there is none.
std::u16string ParentPath(std::u16string_view path);

} // namespace zeplo
