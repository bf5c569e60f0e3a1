/*
 * Turns UTF-16 text into lines of placed glyphs and adds their coverage to an 8-bit buffer. Layout
 * decodes the text, splits it into paragraphs, breaks each one into ranges and shapes every range
 * into a line, handing over to the cutting functions when the text exceeds its box. Draw later
 * replays such a layout. The layout points at faces owned by the engine's catalog, so it must not
 * be drawn after the engine is gone. Both take the same mutex because faces carry a current size
 * that each call changes.
 */
#include "platform/text/TextEngine.h"

#include <algorithm>
#include <climits>

#include "platform/text/FontCatalog.h"
#include "platform/text/LineBreaking.h"
#include "platform/text/TextFitting.h"
#include "platform/text/TextParagraph.h"

namespace zeplo {

namespace {

bool IsLineSeparator(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

// UTF-16 to code points; an unpaired surrogate (a file name byte that was not UTF-8) becomes the
// replacement character.
std::u32string ToCodePoints(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out.push_back(0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The paragraphs of a text: split at line separators (CR LF counting as one), or, on a single
// line, with every separator shown as a space.
std::vector<std::u32string> Paragraphs(const std::u32string& text, bool singleLine) {
    std::vector<std::u32string> paragraphs;
    if (singleLine) {
        std::u32string line = text;
        std::replace_if(line.begin(), line.end(), IsLineSeparator, U' ');
        paragraphs.push_back(std::move(line));
        return paragraphs;
    }
    // A separator ends a paragraph rather than starting one: "a\n" gives one paragraph, "a\n\nb"
    // gives three with an empty one in the middle, and an empty text gives none.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsLineSeparator(text[i])) {
            continue;
        }
        paragraphs.push_back(text.substr(start, i - start));
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        paragraphs.push_back(text.substr(start));
    }
    return paragraphs;
}

// Clips the glyph to the buffer before touching it. A glyph 8 wide at left -3 covers columns 0 to
// 4 and is read from its own column 3 on.
void AddCoverage(const GlyphCoverage& glyph, int32_t left, int32_t top, uint8_t* coverage, int32_t width,
                 int32_t height) {
    const int32_t x0 = std::max(left, 0);
    const int32_t x1 = std::min(left + glyph.Width, width);
    const int32_t y0 = std::max(top, 0);
    const int32_t y1 = std::min(top + glyph.Height, height);
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* source = glyph.Rows + static_cast<ptrdiff_t>(y - top) * glyph.Pitch + (x0 - left);
        uint8_t* target = coverage + static_cast<ptrdiff_t>(y) * width + x0;
        for (int32_t x = x0; x < x1; ++x, ++source, ++target) {
            // Neighbouring glyphs may overlap, so coverage adds up and is capped: 200 + 100 stores
            // 255 instead of wrapping to 44.
            const int32_t sum = *target + *source;
            *target = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    }
}

} // namespace

TextEngine::TextEngine(std::unique_ptr<FontCatalog> catalog) : catalog_(std::move(catalog)) {}

TextEngine::~TextEngine() = default;

TextEngine* TextEngine::System() {
    // The static is initialised once even when threads race here. A failed start is kept as well,
    // so later calls return nullptr without trying again.
    static const std::unique_ptr<TextEngine> engine = [] {
        std::unique_ptr<FontCatalog> catalog = FontCatalog::Create();
        return catalog ? std::unique_ptr<TextEngine>(new TextEngine(std::move(catalog))) : nullptr;
    }();
    return engine.get();
}

std::unique_ptr<TextEngine> TextEngine::Create(const std::string& fontconfigFile) {
    std::unique_ptr<FontCatalog> catalog = FontCatalog::Create(fontconfigFile);
    return catalog ? std::unique_ptr<TextEngine>(new TextEngine(std::move(catalog))) : nullptr;
}

// Does not lock, because Layout takes the mutex and it is not recursive. The single-line style
// yields exactly one paragraph, and the huge box keeps a cut in the style from shortening it.
int32_t TextEngine::MeasureLine(std::u16string_view text, const TextStyle& style) {
    TextStyle oneLine = style;
    oneLine.WordWrap = false;
    oneLine.SingleLine = true;
    TextLayout layout;
    if (!Layout(text, oneLine, INT32_MAX, layout)) {
        return -1;
    }
    return layout.Lines.empty() ? 0 : layout.Lines.front().Width;
}

bool TextEngine::Layout(std::u16string_view text, const TextStyle& style, int32_t boxWidth, TextLayout& out) {
    std::lock_guard lock(mutex_);
    // Cleared before anything can fail, so a false return leaves an empty layout and not the
    // previous one.
    out = TextLayout{};
    FontChain* chain = catalog_->ChainFor(style.Family, style.Weight);
    FontFace* primary = chain != nullptr ? chain->Primary() : nullptr;
    // The primary face alone sets the ascent, so lines share one baseline position even when other
    // faces draw some of their characters.
    if (primary == nullptr || !primary->SetCellHeight(style.CellHeight)) {
        return false;
    }
    out.CellHeight = style.CellHeight;
    out.Ascent = primary->AscentPixels();
    const bool wrap = style.WordWrap && !style.SingleLine;
    const bool cut = style.Cut != TextCut::None;
    // A cut text fills the box and no more: one line unless it wraps, then as many as allowed.
    const size_t maxLines = !cut                 ? SIZE_MAX
                            : style.MaxLines > 0 ? static_cast<size_t>(style.MaxLines)
                            : wrap               ? SIZE_MAX
                                                 : 1;
    // Keeping the end of a text keeps the end of all of it, so it is one paragraph.
    std::vector<std::u32string> paragraphs =
        Paragraphs(ToCodePoints(text), style.SingleLine || style.Cut == TextCut::Start);
    // The flag passed above makes Paragraphs return exactly one entry, even for an empty text, so
    // front() is valid.
    if (style.Cut == TextCut::Start) {
        out.Lines = KeepEnd(paragraphs.front(), wrap, maxLines, boxWidth, *chain, style.CellHeight);
        return true;
    }
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const TextParagraph paragraph(std::move(paragraphs[p]), *chain, style.CellHeight);
        const size_t length = paragraph.Text().size();
        // An empty paragraph keeps the range {0, 0} and so still takes up a line; BreakLines would
        // return no range for it.
        std::vector<std::pair<size_t, size_t>> ranges{{0, length}};
        if (wrap && length != 0) {
            ranges = BreakLines(paragraph.Text(), paragraph.Advances(), int64_t{std::max(boxWidth, 0)} * 64);
        }
        for (size_t i = 0; i < ranges.size(); ++i) {
            // Text left over in this paragraph or a later one calls for an ellipsis. With maxLines
            // 2 and three ranges, the second range is cut from its start to the paragraph's end;
            // with two ranges in the last paragraph it stays whole.
            const bool more = i + 1 < ranges.size() || p + 1 < paragraphs.size();
            if (cut && more && out.Lines.size() + 1 == maxLines) {
                // The last line there is room for: what is left of this paragraph, to the ellipsis.
                out.Lines.push_back(
                    CutAtEnd(paragraph, ranges[i].first, length, boxWidth, *chain, style.CellHeight));
                return true;
            }
            // Spaces where a line was broken are dropped; the paragraph's own end keeps them.
            TextLine line = paragraph.MakeLine(ranges[i].first, ranges[i].second, i + 1 < ranges.size());
            // Reached without wrapping, and also with it: a single character can be wider than the
            // box, and the spaces at the paragraph's end count in the width.
            if (cut && line.Width > boxWidth) {
                line = CutAtEnd(paragraph, ranges[i].first, ranges[i].second, boxWidth, *chain,
                                style.CellHeight);
            }
            out.Lines.push_back(std::move(line));
        }
    }
    return true;
}

// Lines without an origin are not drawn.
void TextEngine::Draw(const TextLayout& layout, const std::vector<int32_t>& lineOrigins, uint8_t* coverage,
                      int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < layout.Lines.size() && i < lineOrigins.size(); ++i) {
        const int32_t baseline = static_cast<int32_t>(i) * layout.CellHeight + layout.Ascent;
        // Lines run downwards, so once one starts below the buffer the rest do too.
        if (baseline - layout.Ascent >= height) {
            break;
        }
        for (const PlacedGlyph& placed : layout.Lines[i].Glyphs) {
            GlyphCoverage glyph;
            // The face may have been left at another size by a different layout, so it is set
            // again for each glyph. A glyph that fails or is blank is skipped without moving the
            // others, whose positions were fixed by Layout.
            if (!placed.Face->SetCellHeight(layout.CellHeight) ||
                !placed.Face->Rasterise(placed.GlyphId, glyph) || glyph.Width == 0) {
                continue;
            }
            // Adding 32 before the shift rounds 26.6 to the nearest pixel: X 100 becomes 2. Y and
            // Top count upwards while rows count downwards, hence the subtractions below.
            const int32_t left = lineOrigins[i] + ((placed.X + 32) >> 6) + glyph.Left;
            const int32_t top = baseline - ((placed.Y + 32) >> 6) - glyph.Top;
            AddCoverage(glyph, left, top, coverage, width, height);
        }
    }
}

} // namespace zeplo
