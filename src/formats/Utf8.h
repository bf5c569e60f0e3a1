#pragma once
#include <cstdint>

namespace zeplo {

// Converts zero-terminated UTF-8 to UTF-16: at most capacity - 1 units are written, then a 0.
// Characters beyond the Basic Multilingual Plane become a surrogate pair when both units fit.
// A stray continuation byte or a sequence cut short by the end of the source ends the text.
// Returns the number of source characters counted, the one that met the capacity included.
int32_t Utf8ToWide(const char* source, char16_t* destination, int32_t capacity);

} // namespace zeplo
