#include "platform/dynlib/KeepLoaded.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/dynlib/DynamicSection.h"

namespace zeplo {
namespace {

// Already loaded, so this only adds the flag (and a reference that is never dropped).
void KeepLoaded(const char* name) {
    dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

void KeepLoadedLibrariesUntilExit() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                KeepLoaded(info->dlpi_name);
            }
            return 0;
        },
        nullptr);
}

void KeepDependenciesLoaded(void* handle) {
    for (const std::string& name : NeededLibraries(handle)) {
        KeepLoaded(name.c_str());
    }
}

} // namespace zeplo
