#pragma once
#include <cstdint>

namespace zeplo {

// The decimal value at the start of a text as the C library's string-to-long conversion reads it:
// leading white space and a sign are accepted, reading stops at the first non-digit, a text without
// digits gives 0, and a value out of range is held at the 32-bit limit.
int32_t DecimalValue(const char16_t* text);
int32_t DecimalValue(const char* text);

} // namespace zeplo
