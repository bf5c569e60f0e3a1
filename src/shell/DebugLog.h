#pragma once
#include <string>

namespace zeplo {

// The diagnostic trace "zeplo.log": in $XDG_STATE_HOME/zeplo/ for an installed program (its folder
// holds kInstalledMark); beside the program in a build folder when that is writable, else there too.
// Opened afresh during static initialisation and closed at exit after a "quit" line. UTF-8 lines
// "hh:mm:ss \t<available memory> \t<message>\r\n".
//
// Formats with the wide printf conventions (%d %i %u %x %X %c %s %f %%, flags "-0+ ", width,
// precision, "l"/"ll"/"h" sizes); %s takes a const char16_t*. Never pass outside text as the format:
// use Log(u"%s", text). A message over 255 characters is cut. Lines from different threads never
// interleave. Callers test Settings.DebugOn themselves. Returns 0.
int Log(const char16_t* format, ...);

// The file the install puts beside the programs to say that they are installed.
inline constexpr char16_t kInstalledMark[] = u"zeplo-installed";

// The file being written, empty when none could be created.
std::u16string DebugLogPath();
// Closes the current log (after its "quit" line) and starts a fresh one at path. False when it
// cannot be created; the log is then off.
bool DebugLogOpen(const std::u16string& path);
// Writes "quit" and closes; later lines are dropped. The exit handler calls it.
void DebugLogClose();

} // namespace zeplo
