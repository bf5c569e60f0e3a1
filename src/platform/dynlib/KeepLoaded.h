#pragma once

namespace zeplo {

// Marks every library the process has loaded so far as never to be unloaded: their data stays
// mapped until the process ends, so allocations that only they still point to remain reachable for
// the leak checker, and any real leak in them is reported under the library's name.
void KeepLoadedLibrariesUntilExit();

} // namespace zeplo
