#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace zeplo {

// Coverage bitmap of one rasterised glyph: 0 is background, 255 is fully ink.
struct GlyphCoverage {
    const uint8_t* Rows = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Left = 0; // pixels from the pen position to the first column
    int32_t Top = 0;  // pixels from the baseline up to the first row
};

// One opened font file with its shaper. Sizes are cell heights: the face is scaled so that its
// ascent plus descent fill the asked number of pixels, so a line is exactly as high as the layout asks.
class FontFace {
public:
    FontFace(FT_Face face, bool embolden);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Makes cellHeight the current size of the face and its shaper. Returns false when the face
    // cannot be scaled to it.
    bool SetCellHeight(int32_t cellHeight);

    hb_font_t* Shaper() const { return shaper_; }
    uint32_t GlyphIndex(char32_t codePoint) const { return FT_Get_Char_Index(face_, codePoint); }
    bool HasGlyph(char32_t codePoint) const { return GlyphIndex(codePoint) != 0; }

    // Pixels from the top of the cell to the baseline at the current size.
    int32_t AscentPixels() const { return ascentPixels_; }
    // What synthetic bold adds to each advance, 26.6 pixels at the current size.
    int32_t EmboldenAdvance() const { return embolden_ ? emboldenStrength_ : 0; }

    // Rasterises a glyph at the current size. The coverage stays valid until the next call.
    bool Rasterise(uint32_t glyphId, GlyphCoverage& out);

private:
    struct CachedGlyph {
        std::vector<uint8_t> Rows; // packed, Width bytes a row
        int32_t Width, Height, Left, Top;
    };

    FT_Face face_;
    hb_font_t* shaper_;
    bool embolden_;
    int32_t cellHeight_ = 0;
    int32_t ascentPixels_ = 0;
    int32_t emboldenStrength_ = 0;
    int32_t ascentUnits_ = 0;
    int32_t descentUnits_ = 0;
    // Titles and list rows repeat the same letters at the same few sizes.
    std::unordered_map<uint64_t, CachedGlyph> glyphs_;
};

} // namespace zeplo
