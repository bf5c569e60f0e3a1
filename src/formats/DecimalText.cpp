/*
 * Reads a leading decimal number from narrow or UTF-16 text through one shared template, so both
 * overloads treat signs, spaces and range alike.
 */
#include "formats/DecimalText.h"

#include <algorithm>

namespace zeplo {

namespace {

template <typename Char> int32_t ParseDecimal(const Char* text) {
    auto isSpace = [](Char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (isSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Past the limit the value only needs to stay past it.
        value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{INT32_MAX} + 1);
    }
    // The cap of 2147483648 negates to exactly INT32_MIN; without a minus sign the clamp lowers it
    // to 2147483647.
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t DecimalValue(const char16_t* text) {
    return ParseDecimal(text);
}
int32_t DecimalValue(const char* text) {
    return ParseDecimal(text);
}

} // namespace zeplo
