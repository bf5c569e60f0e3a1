#pragma once
#include <cstdint>
#include <string_view>

namespace zeplo {

// Texts a station sends (its name and genre in the headers, the titles in the metadata) declare no
// encoding. Most stations send UTF-8 now, older ones Windows-1252: bytes that are valid UTF-8 are read
// as UTF-8, anything else in the ANSI code page. At most capacity - 1 characters are written (a
// surrogate pair is never cut in two), then a 0. Returns the characters written.
int32_t StationTextToWide(std::string_view bytes, char16_t* out, int32_t capacity);

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

} // namespace zeplo
