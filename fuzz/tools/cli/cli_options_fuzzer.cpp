#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FuzzArguments.h"

// zeplo-cli's options after the command name: they parse or are refused with a reason, and what they
// accept is inside the ranges the engine takes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> args = zeplo::fuzz::SplitArguments(data, size);
    zeplo::CliOptions options;
    std::string error;
    if (!zeplo::ParseCliOptions(args, options, error)) {
        if (error.empty()) {
            abort();
        }
        return 0;
    }
    if (options.Files.size() > args.size() || (options.Volume && *options.Volume > 255) ||
        (options.StartMs && *options.StartMs < 0)) {
        abort();
    }
    if (options.Equalizer) {
        if (options.Equalizer->Preamp < 0 || options.Equalizer->Preamp > 62) {
            abort();
        }
        for (const int32_t band : options.Equalizer->Bands) {
            if (band < 0 || band > 62) {
                abort();
            }
        }
    }
    return 0;
}
