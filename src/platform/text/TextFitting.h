#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/TextEngine.h"
#include "platform/text/TextParagraph.h"

namespace zeplo {

// A text that does not fit its box, cut between whole clusters with an ellipsis.

// The characters [begin, end) of the paragraph on one line no wider than boxWidth: as many whole
// clusters from begin as leave room for the ellipsis that follows them (spaces before it dropped).
TextLine CutAtEnd(const TextParagraph& paragraph, size_t begin, size_t end, int32_t boxWidth,
                  FontChain& chain, int32_t cellHeight);

// The paragraph in at most maxLines lines no wider than boxWidth (wrapped or on one line),
// keeping as much of its end as fits behind a leading ellipsis; the whole paragraph when it fits.
std::vector<TextLine> KeepEnd(const std::u32string& text, bool wrap, size_t maxLines, int32_t boxWidth,
                              FontChain& chain, int32_t cellHeight);

} // namespace zeplo
