#include "platform/text/FontFace.h"

#include <cstdlib>
#include <cstring>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

namespace zeplo {

namespace {

// Hinting that only snaps vertically keeps the shaper's unhinted advances valid for the outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

// Beyond this many rasterised glyphs per face the cache starts again, which bounds its memory.
constexpr size_t kMaxCachedGlyphs = 2048;

// The shaper reads advances from the font's own tables rather than loading every glyph through
// FreeType; its units are 26.6 pixels once its scale is the em size in 26.6.
hb_font_t* CreateShaper(FT_Face face) {
    hb_face_t* shapingFace = hb_ft_face_create_referenced(face);
    hb_font_t* font = hb_font_create(shapingFace);
    hb_face_destroy(shapingFace);
    return font;
}

} // namespace

FontFace::FontFace(FT_Face face, bool embolden)
    : face_(face), shaper_(CreateShaper(face)), embolden_(embolden) {
    // The Windows ascent and descent define the cell of the fonts the layout was designed for;
    // faces without them use the horizontal header's values.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits_ = os2->usWinAscent;
        descentUnits_ = os2->usWinDescent;
    } else {
        ascentUnits_ = face_->ascender;
        descentUnits_ = std::abs(face_->descender);
    }
}

FontFace::~FontFace() {
    hb_font_destroy(shaper_);
    FT_Done_Face(face_);
}

bool FontFace::SetCellHeight(int32_t cellHeight) {
    if (cellHeight == cellHeight_) {
        return true;
    }
    const int64_t cellUnits = int64_t{ascentUnits_} + descentUnits_;
    if (cellHeight <= 0 || cellUnits <= 0 || !FT_IS_SCALABLE(face_)) {
        return false;
    }
    const int64_t emSize26 = int64_t{cellHeight} * 64 * face_->units_per_EM / cellUnits;
    if (emSize26 <= 0 || FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(emSize26), 72, 72) != 0) {
        return false;
    }
    const auto scale = static_cast<int>(emSize26);
    hb_font_set_scale(shaper_, scale, scale);
    const auto ppem = static_cast<unsigned>((emSize26 + 32) / 64);
    hb_font_set_ppem(shaper_, ppem, ppem);
    cellHeight_ = cellHeight;
    ascentPixels_ = static_cast<int32_t>((int64_t{cellHeight} * ascentUnits_ + cellUnits / 2) / cellUnits);
    // The strength FreeType's own synthetic bold uses: a 24th of the em.
    emboldenStrength_ = static_cast<int32_t>(emSize26 / 24);
    return true;
}

bool FontFace::Rasterise(uint32_t glyphId, GlyphCoverage& out) {
    const uint64_t key = (static_cast<uint64_t>(cellHeight_) << 32) | glyphId;
    auto cached = glyphs_.find(key);
    if (cached == glyphs_.end()) {
        if (FT_Load_Glyph(face_, glyphId, kLoadFlags) != 0) {
            return false;
        }
        FT_GlyphSlot slot = face_->glyph;
        if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_EmboldenXY(&slot->outline, emboldenStrength_, emboldenStrength_);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            return false;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        const bool blank = bitmap.width == 0 || bitmap.rows == 0;
        if (!blank && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            return false;
        }
        if (glyphs_.size() >= kMaxCachedGlyphs) {
            glyphs_.clear();
        }
        CachedGlyph glyph{{},
                          static_cast<int32_t>(bitmap.width),
                          static_cast<int32_t>(bitmap.rows),
                          slot->bitmap_left,
                          slot->bitmap_top};
        glyph.Rows.resize(static_cast<size_t>(glyph.Width) * glyph.Height);
        for (int32_t y = 0; y < glyph.Height; ++y) {
            std::memcpy(glyph.Rows.data() + static_cast<size_t>(y) * glyph.Width,
                        bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, glyph.Width);
        }
        cached = glyphs_.emplace(key, std::move(glyph)).first;
    }
    const CachedGlyph& glyph = cached->second;
    out.Rows = glyph.Rows.data();
    out.Pitch = glyph.Width;
    out.Width = glyph.Width;
    out.Height = glyph.Height;
    out.Left = glyph.Left;
    out.Top = glyph.Top;
    return true;
}

} // namespace zeplo
