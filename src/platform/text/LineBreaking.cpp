/*
 * Fills lines greedily: libunibreak marks where a break may fall, and one pass adds up the
 * advances until a visible character overflows, then ends the line at the latest mark or, lacking
 * one, between characters.
 */
#include "platform/text/LineBreaking.h"

#include <hb.h>
#include <linebreak.h>

namespace zeplo {

namespace {

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

bool IsMark(char32_t c) {
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

} // namespace

std::vector<std::pair<size_t, size_t>> BreakLines(const std::u32string& text,
                                                  const std::vector<int32_t>& advances, int64_t maxWidth) {
    std::vector<std::pair<size_t, size_t>> lines;
    if (text.empty()) {
        return lines;
    }
    std::vector<char> breaks(text.size());
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(text.data()), text.size(), "", breaks.data());

    size_t lineStart = 0;
    size_t lastOpportunity = 0; // 0: none on this line yet
    int64_t width = 0;
    // With maxWidth 640 and every advance 256, "ab cd" reaches 768 at the space, which may hang,
    // and overflows at c, giving [0, 3) and [3, 5).
    for (size_t i = 0; i < text.size(); ++i) {
        // Spaces may hang past the edge; only ink decides that a line is full.
        if (!IsSpace(text[i]) && i > lineStart && width + advances[i] > maxWidth) {
            size_t end = lastOpportunity;
            if (end <= lineStart) {
                end = i;
                // A mark should not open a line apart from its base, so the break moves back to
                // the base; stopping at lineStart + 1 leaves this line at least one character, so
                // the loop always advances.
                while (end > lineStart + 1 && IsMark(text[end])) {
                    --end;
                }
            }
            lines.emplace_back(lineStart, end);
            lineStart = end;
            lastOpportunity = 0;
            width = 0;
            i = lineStart - 1; // the loop's increment resumes at the new line's first character
            continue;
        }
        width += advances[i];
        if (breaks[i] == LINEBREAK_ALLOWBREAK) {
            lastOpportunity = i + 1;
        }
    }
    lines.emplace_back(lineStart, text.size());
    return lines;
}

} // namespace zeplo
