#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzArguments.h"
#include "app/CommandLine.h"
#include "platform/files/Path.h"
#include "platform/options/PlatformOptions.h"

namespace {

// An absolute folder with one "/" between parts, no "." or ".." part and no trailing "/".
bool IsCleanFolder(const std::u16string& folder) {
    if (folder == u"/") {
        return true;
    }
    if (folder.empty() || folder.front() != u'/' || folder.back() == u'/') {
        return false;
    }
    for (size_t start = 1; start <= folder.size();) {
        size_t end = folder.find(u'/', start);
        if (end == std::u16string::npos) {
            end = folder.size();
        }
        const std::u16string_view part = std::u16string_view(folder).substr(start, end - start);
        if (part.empty() || part == u"." || part == u"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

// The player's arguments: the options parse or are refused with a reason, and whatever folder is given
// becomes a clean absolute folder whose parent is what the browser opens on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = zeplo::fuzz::SplitArguments(data, size);
    args.insert(args.begin(), "zeplo");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    zeplo::PlatformOptions options;
    std::string error;
    const zeplo::OptionsResult result =
        zeplo::ParsePlatformOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    if (result == zeplo::OptionsResult::Error && error.empty()) {
        abort();
    }
    if (result != zeplo::OptionsResult::Run || options.CommandLine.empty()) {
        return 0;
    }
    std::u16string browse = u"/from/settings";
    zeplo::ApplyCommandLine(zeplo::WidePath(options.CommandLine), u"/home/user/Music", browse);
    if (!IsCleanFolder(browse)) {
        abort();
    }
    std::u16string list, saved;
    zeplo::SplitStartFolder(browse, list, saved);
    if (!IsCleanFolder(list) || !IsCleanFolder(browse) || saved != browse ||
        (list != u"/" && zeplo::ParentPath(list) != browse)) {
        abort();
    }
    return 0;
}
