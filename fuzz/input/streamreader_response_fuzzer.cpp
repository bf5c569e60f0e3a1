#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/StreamReaderResponse.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

// The headers arrive in pieces: whatever the split, a verdict once reached never changes, and what a
// complete response yields stays inside its limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    zeplo::StreamResponse first;
    zeplo::ResponseParse verdict = zeplo::ResponseParse::NeedMore;
    size_t reachedAt = 0;
    // The verdict can only change where a line ends or the limit is reached, so those prefixes suffice.
    for (size_t length = 1; length <= size; ++length) {
        if (length != size && all[length - 1] != '\n' && length != zeplo::kStreamHeaderLimit) {
            continue;
        }
        zeplo::StreamResponse response;
        const zeplo::ResponseParse parse = zeplo::ParseStreamResponse(all.substr(0, length), response);
        if (verdict != zeplo::ResponseParse::NeedMore) {
            Check(parse == verdict);
            if (parse == zeplo::ResponseParse::Complete) {
                Check(response.HeaderBytes == first.HeaderBytes && response.Name == first.Name &&
                      response.MetaInt == first.MetaInt && response.Location == first.Location);
            }
            continue;
        }
        verdict = parse;
        first = response;
        reachedAt = length;
    }
    if (verdict == zeplo::ResponseParse::Complete) {
        Check(first.Status == 200 || zeplo::IsRedirectStatus(first.Status));
        Check(first.HeaderBytes <= reachedAt && first.HeaderBytes <= zeplo::kStreamHeaderLimit);
        Check(all.substr(first.HeaderBytes - 4, 4) == "\r\n\r\n");
        Check(first.MetaInt >= 0);
        Check(first.BitRate >= 0);
        for (const auto* text :
             {&first.Name, &first.Genre, &first.Url, &first.Location, &first.ContentType}) {
            Check(text->size() <= zeplo::kStreamHeaderValueLimit);
        }
    }
    return 0;
}
