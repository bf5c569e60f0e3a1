#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/codepage/CodePage.h"

// Tag bytes in any order convert without writing past the buffer, keep every byte as one character
// (nothing dropped, nothing doubled) and always end with the terminator. The first byte sets the
// buffer's capacity, so short buffers are tried as often as long ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int32_t capacity = data[0];
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    std::vector<char16_t> wide(static_cast<size_t>(capacity) + (capacity == 0 ? 1 : 0), u'\xFFFF');
    const int32_t written = zeplo::AnsiToWide(text.data(), wide.data(), capacity);

    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    const int32_t expected = capacity == 0 ? 0 : static_cast<int32_t>(std::min<size_t>(length, capacity - 1));
    if (written != expected || (capacity > 0 && wide[static_cast<size_t>(written)] != 0)) {
        abort();
    }
    for (int32_t i = 0; i < written; ++i) {
        const auto byte = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        const char16_t c = wide[static_cast<size_t>(i)];
        // Outside 0x80..0x9F the code page is Latin-1; inside it every byte still gives a character.
        if (c == 0 || ((byte < 0x80 || byte >= 0xA0) && c != byte)) {
            abort();
        }
    }
    return 0;
}
