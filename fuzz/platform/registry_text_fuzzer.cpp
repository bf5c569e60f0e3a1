#include "platform/registry/RegistryText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Whatever a person or a crash leaves in a store file must parse or be refused, and what parses must
// survive a write and a second read unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zeplo::RegistryContents first;
    size_t badLine = 0;
    if (!zeplo::ParseRegistryText(text, &first, &badLine)) {
        return 0;
    }
    const std::string written = zeplo::FormatRegistryText(first, "fuzz");
    zeplo::RegistryContents second;
    if (!zeplo::ParseRegistryText(written, &second, &badLine)) {
        abort();
    }
    if (zeplo::FormatRegistryText(second, "fuzz") != written) {
        abort();
    }
    return 0;
}
