#include "platform/dynlib/KeepLoaded.h"

#include <dlfcn.h>
#include <link.h>

namespace zeplo {

void KeepLoadedLibrariesUntilExit() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                // Already loaded, so this only adds the flag (and a reference that is never dropped).
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

} // namespace zeplo
