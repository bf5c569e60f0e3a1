#pragma once
#include <string>
#include <vector>

namespace zeplo {

// What a loaded library's dynamic section declares.

// The first function the loaded library (a dlopen handle) imports that nothing loaded provides, or
// empty when every one is there. A library loaded with lazy binding would otherwise fail only when
// that function is first called.
std::string FirstMissingImport(void* handle);

// The names of the libraries the loaded library needs itself (its DT_NEEDED entries).
std::vector<std::string> NeededLibraries(void* handle);

} // namespace zeplo
