// zeplo-post NAME MESSAGE [WPARAM [LPARAM]]: posts one message to a running window from a script.
// Exit 0 when delivered, 1 when no such window runs, 2 on a usage error, 3 when sending failed.
#include "platform/ipc/MessageSocket.h"
#include "zeplo_post_help.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// Decimal or 0x-hex, the whole text, no sign.
bool ParseNumber(std::string_view text, uint64_t& out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

int Usage() {
    std::fputs(kZeploPostHelp, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kZeploPostHelp, stdout);
        return 0;
    }
    if (argc < 3 || argc > 5) {
        return Usage();
    }
    const std::string name = argv[1];
    uint64_t numbers[3] = {0, 0, 0};
    for (int i = 2; i < argc; ++i) {
        if (!ParseNumber(argv[i], numbers[i - 2])) {
            std::fprintf(stderr, "zeplo-post: not a number: %s\n", argv[i]);
            return Usage();
        }
    }
    if (!zeplo::IsValidWindowName(name) || numbers[0] > 0xFFFFFFFFu) {
        return Usage();
    }
    const zeplo::PostedMessage message{static_cast<uint32_t>(numbers[0]), numbers[1],
                                       static_cast<int64_t>(numbers[2])};
    switch (zeplo::PostToWindow(name, message)) {
    case zeplo::PostResult::Delivered:
        return 0;
    case zeplo::PostResult::NoWindow:
        std::fprintf(stderr, "zeplo-post: no window \"%s\" runs\n", name.c_str());
        return 1;
    case zeplo::PostResult::Failed:
        break;
    }
    std::fprintf(stderr, "zeplo-post: could not send to \"%s\"\n", name.c_str());
    return 3;
}
