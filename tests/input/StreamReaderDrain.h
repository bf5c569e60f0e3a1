/*
 * Helpers for the stream tests: one widens ASCII text for the reader's URLs, the other drains a
 * reader, keeping even the bytes a failing read delivered.
 */
#pragma once
#include <string>

#include "input/StreamReader.h"

namespace zeplo::test {

inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Reads until the reader fails; what arrived.
inline std::string ReadAll(StreamReader& reader) {
    std::string all;
    char buffer[3000];
    uint32_t got = 0;
    bool more = true;
    while (more) {
        more = reader.Read(buffer, sizeof buffer, &got);
        all.append(buffer, got);
    }
    return all;
}

} // namespace zeplo::test
