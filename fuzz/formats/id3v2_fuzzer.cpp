#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/Id3Tags.h"
#include "formats/Utf8.h"

namespace {

// Every text field must end inside its own slot, whatever the tag held.
void CheckTerminated(const char16_t* field) {
    for (int32_t i = 0; i < zeplo::TrackInfo::TextCapacity; ++i) {
        if (field[i] == 0) {
            return;
        }
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) {
        return 0;
    }
    zeplo::TrackInfo info{};
    zeplo::ParseId3v2({data, size}, info);
    for (const char16_t* field : {info.Title, info.Artist, info.Album, info.Comment, info.Genre}) {
        CheckTerminated(field);
    }

    // The same bytes as one text frame, and as UTF-8, into small destinations.
    char16_t text[8];
    if (zeplo::DecodeTextFrame({data, size}, {text, 8})) {
        CheckTerminated(text);
    }
    const std::string utf8(reinterpret_cast<const char*>(data), size);
    zeplo::Utf8ToWide(utf8.c_str(), text, 3);
    CheckTerminated(text);
    return 0;
}
