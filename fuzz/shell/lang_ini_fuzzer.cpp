// Arbitrary bytes as the head of a lang.ini: every key's lookup stays inside the data and within its
// length limit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/UiStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file's first 512 bytes carry at most 256 units; the rest of the buffer stays zero.
    std::array<char16_t, 512> units{};
    const int32_t count = static_cast<int32_t>(std::min<size_t>(size, 512) / 2);
    for (int32_t i = 0; i < count; ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    static const struct {
        const char16_t* key;
        int32_t limit;
    } keys[] = {{u"s_OK=", 10}, {u"s_Quit=", 30}, {u"s_NowPlaying=", 30}, {u"", 30}};
    std::u16string out;
    for (const auto& k : keys) {
        zeplo::GetIniText(units.data(), count, k.key, u"default", k.limit, out);
        if (out.size() > 30 || out.find(u'\r') != std::u16string::npos) {
            std::abort();
        }
    }
    return 0;
}
