#pragma once
#include <cstdint>

namespace zeplo {

// The single-byte "ANSI" code page in which texts without a declared encoding (ID3 tags) are read.
// It is Windows-1252, the code page such tags are written in by the systems that produce most of them.
//
// Converts the zero-terminated bytes to UTF-16. At most capacity - 1 characters are written, then a 0
// (nothing when capacity is 0). Returns the number of characters written.
int32_t AnsiToWide(const char* source, char16_t* destination, int32_t capacity);

} // namespace zeplo
