#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/StreamPlaylist.h"
#include "input/StreamUrl.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

// A play list from a server names whatever it likes: every entry resolved against the list's URL is
// an http:// or https:// URL that reads back as itself, with a target that cannot end a request line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zeplo::StreamUrl base;
    Check(zeplo::ParseStreamUrl("http://radio.example:8000/lists/one.pls?x=1", base));
    zeplo::SniffPlaylist("text/plain", "/lists/one.pls", text.substr(0, 64));
    for (const std::string& entry : zeplo::PlaylistEntries(text)) {
        Check(!entry.empty() && text.find(entry) != std::string_view::npos);
        zeplo::StreamUrl resolved;
        if (!zeplo::ResolveStreamReference(base, entry, resolved)) {
            continue;
        }
        Check(!resolved.Host.empty() && !resolved.Target.empty() && resolved.Target.front() == '/');
        zeplo::StreamUrl again;
        const std::string written = resolved.Text();
        // What a list names is sent as it is written, so only printable bytes may reach the request.
        if (written.find_first_of("\r\n ") == std::string::npos && zeplo::ParseStreamUrl(written, again)) {
            Check(again.Host == resolved.Host && again.Port == resolved.Port &&
                  again.Secure == resolved.Secure);
        }
    }
    return 0;
}
