#pragma once

namespace zeplo {

// Marks every library the process has loaded so far as never to be unloaded: their data stays
// mapped until the process ends, so allocations that only they still point to remain reachable for
// the leak checker, and any real leak in them is reported under the library's name.
void KeepLoadedLibrariesUntilExit();

// Keeps the libraries the loaded library (a dlopen handle) needs, and so all they need in turn,
// mapped until the process ends: unloading the library then does not unmap them one by one.
void KeepDependenciesLoaded(void* handle);

} // namespace zeplo
