#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/FontCatalog.h"
#include "platform/text/TextEngine.h"

namespace zeplo {

// One paragraph (no line separators inside) prepared for layout: its bidirectional levels and the
// face that draws each character.
class TextParagraph {
public:
    TextParagraph(std::u32string text, FontChain& chain, int32_t cellHeight);

    const std::u32string& Text() const { return text_; }
    // Advance of each character in 26.6 pixels (the first character of a cluster carries it), from
    // shaping the paragraph as a whole.
    std::vector<int32_t> Advances() const;
    // The same, and where the shaper's clusters begin: a text may be cut before position i only
    // where starts[i] is set (starts has one entry more, for the end), so a letter keeps its marks
    // and an emoji its modifiers.
    void Measure(std::vector<int32_t>& advances, std::vector<bool>& starts) const;

    // Shapes the characters [begin, end) as one visual line. With trimTrailingSpace the spaces at
    // the end (where a wrapped line was broken) are left out.
    TextLine MakeLine(size_t begin, size_t end, bool trimTrailingSpace) const;

private:
    struct Glyph {
        FontFace* Face;
        uint32_t GlyphId;
        uint32_t Cluster;
        int32_t Advance;
        int32_t XOffset;
        int32_t YOffset;
    };
    struct Run {
        int32_t Level;
        std::vector<Glyph> Glyphs; // visual order
    };

    std::vector<Run> Shape(size_t begin, size_t end) const;
    void ShapeRun(size_t begin, size_t end, Run& run) const;

    std::u32string text_;
    int32_t cellHeight_;
    std::vector<int8_t> levels_;
    std::vector<FontFace*> faces_;
};

} // namespace zeplo
