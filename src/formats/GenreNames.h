#pragma once

namespace zeplo {

inline constexpr int kGenreCount = 148;

// The ID3v1 genre list with its common extension, in its published order (index = genre byte).
extern const char16_t* const GenreNames[kGenreCount];

} // namespace zeplo
