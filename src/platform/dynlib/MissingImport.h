#pragma once
#include <string>

namespace zeplo {

// The first function the loaded library (a dlopen handle) imports that nothing loaded provides, or
// empty when every one is there. A library loaded with lazy binding would otherwise fail only when
// that function is first called.
std::string FirstMissingImport(void* handle);

// Keeps the libraries the loaded library needs (and so all they need in turn) mapped until the
// process ends, so unloading the library does not unmap them one by one.
void KeepDependenciesLoaded(void* handle);

} // namespace zeplo
