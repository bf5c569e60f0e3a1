#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zeplo {

// Splits a paragraph into lines no wider than maxWidth (26.6 pixels) at the break opportunities
// of the Unicode line breaking rules. A word wider than the line is broken between characters, so
// nothing is ever cut off at the right edge. Returns [begin, end) ranges covering the whole text.
std::vector<std::pair<size_t, size_t>> BreakLines(const std::u32string& text,
                                                  const std::vector<int32_t>& advances, int64_t maxWidth);

} // namespace zeplo
