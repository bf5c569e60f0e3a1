/*
 * Finds a model name by trying the device tree first and then the DMI data, taking the first
 * source that yields text after trimming.
 */
#include <string>
#include <string_view>

#include "platform/files/File.h"
#include "platform/files/Path.h"
#include "platform/system/SystemInfo.h"

namespace zeplo {
namespace {

// The first line of a small text file; the device tree ends its strings with a NUL.
std::string ReadTrimmed(std::u16string_view path) {
    File file;
    if (!file.OpenRead(path)) {
        return {};
    }
    char buffer[256];
    uint32_t got = 0;
    if (!file.ReadFull(buffer, sizeof buffer, &got)) {
        return {};
    }
    std::string_view text(buffer, got);
    // The explicit length 2 keeps the NUL in the search set, since a plain literal would end
    // there. Without a match, npos makes substr keep the whole text.
    text = text.substr(0, text.find_first_of(std::string_view("\0\n", 2)));
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

std::u16string OemInfoText() {
    for (const char16_t* source :
         {u"/sys/firmware/devicetree/base/model", u"/sys/class/dmi/id/product_name"}) {
        std::string text = ReadTrimmed(source);
        // A file that is missing or holds only blanks reads as empty, which moves on to the next
        // source.
        if (!text.empty()) {
            return WidePath(text);
        }
    }
    return {};
}

} // namespace zeplo
