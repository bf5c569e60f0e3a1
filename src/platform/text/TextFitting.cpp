#include "platform/text/TextFitting.h"

#include "platform/text/LineBreaking.h"

#include <algorithm>

namespace zeplo {

namespace {

constexpr char32_t kEllipsis = U'\u2026';

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// The lines of a paragraph in the box: wrapped, or the one line it stays on.
std::vector<TextLine> LayLines(const TextParagraph& paragraph, bool wrap, int32_t boxWidth) {
    std::vector<TextLine> lines;
    const std::u32string& text = paragraph.Text();
    if (!wrap || text.empty()) {
        lines.push_back(paragraph.MakeLine(0, text.size(), false));
        return lines;
    }
    const auto ranges = BreakLines(text, paragraph.Advances(), int64_t{std::max(boxWidth, 0)} * 64);
    for (size_t i = 0; i < ranges.size(); ++i) {
        lines.push_back(paragraph.MakeLine(ranges[i].first, ranges[i].second, i + 1 < ranges.size()));
    }
    return lines;
}

bool Fits(const std::vector<TextLine>& lines, size_t maxLines, int32_t boxWidth) {
    return lines.size() <= maxLines && std::all_of(lines.begin(), lines.end(), [boxWidth](const TextLine& l) {
               return l.Width <= boxWidth;
           });
}

} // namespace

TextLine CutAtEnd(const TextParagraph& paragraph, size_t begin, size_t end, int32_t boxWidth,
                  FontChain& chain, int32_t cellHeight) {
    const std::u32string& text = paragraph.Text();
    std::vector<int32_t> advances;
    std::vector<bool> starts;
    paragraph.Measure(advances, starts);
    const TextParagraph mark(std::u32string(1, kEllipsis), chain, cellHeight);
    const int64_t room = int64_t{boxWidth} * 64 - mark.Advances().front();
    // The cluster boundaries from begin whose text leaves room for the ellipsis, by the advances of
    // the whole paragraph; the shaped line decides, stepping back while it is too wide.
    std::vector<size_t> cuts{begin};
    int64_t width = 0;
    for (size_t i = begin; i < end; ++i) {
        width += advances[i];
        if (starts[i + 1] || i + 1 == end) {
            if (width > room) {
                break;
            }
            cuts.push_back(i + 1);
        }
    }
    for (;;) {
        size_t cut = cuts.back();
        while (cut > begin && IsSpace(text[cut - 1])) {
            --cut;
        }
        std::u32string shown = text.substr(begin, cut - begin);
        shown.push_back(kEllipsis);
        TextLine line =
            TextParagraph(std::move(shown), chain, cellHeight).MakeLine(0, cut - begin + 1, false);
        if (line.Width <= boxWidth || cuts.size() == 1) {
            line.Begin = begin;
            line.End = cut;
            line.Ellipsis = true;
            return line;
        }
        cuts.pop_back();
    }
}

std::vector<TextLine> KeepEnd(const std::u32string& text, bool wrap, size_t maxLines, int32_t boxWidth,
                              FontChain& chain, int32_t cellHeight) {
    const TextParagraph whole(text, chain, cellHeight);
    std::vector<TextLine> lines = LayLines(whole, wrap, boxWidth);
    if (Fits(lines, maxLines, boxWidth)) {
        return lines;
    }
    std::vector<int32_t> advances;
    std::vector<bool> starts;
    whole.Measure(advances, starts);
    std::vector<size_t> candidates; // where the kept end may begin, most kept first
    for (size_t i = 1; i < text.size(); ++i) {
        if (starts[i] && !IsSpace(text[i])) {
            candidates.push_back(i);
        }
    }
    candidates.push_back(text.size());
    // The fewer characters kept, the fewer lines they need: the first start that fits is found by
    // halving, the shaped lines deciding each step.
    const auto layFrom = [&](size_t from, std::vector<TextLine>& out) {
        std::u32string shown(1, kEllipsis);
        shown.append(text, from, std::u32string::npos);
        out = LayLines(TextParagraph(std::move(shown), chain, cellHeight), wrap, boxWidth);
        return Fits(out, maxLines, boxWidth);
    };
    size_t low = 0;
    size_t high = candidates.size() - 1; // the end alone: the ellipsis by itself
    while (low < high) {
        const size_t middle = (low + high) / 2;
        std::vector<TextLine> tried;
        if (layFrom(candidates[middle], tried)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    const size_t from = candidates[low];
    layFrom(from, lines);
    // Positions in the shown text are one past those in the paragraph, for the ellipsis.
    for (TextLine& line : lines) {
        line.Begin = line.Begin == 0 ? from : from + line.Begin - 1;
        line.End = from + line.End - 1;
    }
    lines.front().Ellipsis = true;
    return lines;
}

} // namespace zeplo
