#include "platform/text/FontFace.h"

#include <cstdlib>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

namespace zeplo {

namespace {

// Hinting that only snaps vertically keeps the shaper's unhinted advances valid for the outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

} // namespace

FontFace::FontFace(FT_Face face, bool embolden)
    : face_(face), shaper_(hb_ft_font_create_referenced(face)), embolden_(embolden) {
    hb_ft_font_set_load_flags(shaper_, kLoadFlags);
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
    hb_ft_font_changed(shaper_);
    cellHeight_ = cellHeight;
    ascentPixels_ = static_cast<int32_t>((int64_t{cellHeight} * ascentUnits_ + cellUnits / 2) / cellUnits);
    // The strength FreeType's own synthetic bold uses: a 24th of the em.
    emboldenStrength_ = static_cast<int32_t>(emSize26 / 24);
    return true;
}

bool FontFace::Rasterise(uint32_t glyphId, GlyphCoverage& out) {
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
    const bool blank = slot->bitmap.width == 0 || slot->bitmap.rows == 0;
    if (!blank && slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return false;
    }
    out.Rows = slot->bitmap.buffer;
    out.Pitch = slot->bitmap.pitch;
    out.Width = static_cast<int32_t>(slot->bitmap.width);
    out.Height = static_cast<int32_t>(slot->bitmap.rows);
    out.Left = slot->bitmap_left;
    out.Top = slot->bitmap_top;
    return true;
}

} // namespace zeplo
