/*
 * Turns one paragraph of code points into placed glyphs. The constructor settles a bidi level and
 * a face for each character; Shape then splits a range into runs that HarfBuzz can take whole, and
 * ShapeRun shapes each one. Measure maps the advances back to characters so that callers can
 * choose breaks and cuts, and MakeLine shapes the chosen range again and puts its runs in visual
 * order. Faces belong to the chain, which must outlive the paragraph and its lines.
 */
#include "platform/text/TextParagraph.h"

#include <algorithm>

#include <fribidi.h>

namespace zeplo {

namespace {

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

hb_script_t ScriptOf(char32_t c) {
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}

// Spaces, digits, punctuation and marks fit into a run of any script, so they never end one.
bool IsNeutralScript(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Unicode's bidirectional levels with the paragraph direction taken from its first strong letter,
// so a Hebrew or Arabic title reads right to left as a whole.
std::vector<int8_t> BidiLevels(const std::u32string& text) {
    std::vector<int8_t> levels(text.size(), 0);
    if (text.empty()) {
        return levels;
    }
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> resolved(text.size());
    // The bracket types are worked out from the bidi types, and the levels from both, so these
    // calls keep this order.
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            resolved.data()) == 0) {
        return levels; // out of memory: plain left-to-right
    }
    std::copy(resolved.begin(), resolved.end(), levels.begin());
    return levels;
}

} // namespace

// levels_ and faces_ are built from text_, since the parameter has been moved from; text_
// therefore has to be declared before them.
TextParagraph::TextParagraph(std::u32string text, FontChain& chain, int32_t cellHeight)
    : text_(std::move(text)), cellHeight_(cellHeight), levels_(BidiLevels(text_)), faces_(text_.size()) {
    for (size_t i = 0; i < text_.size(); ++i) {
        const char32_t c = text_[i];
        // Combining marks stay with the face of their base letter when it has them, so the
        // shaper can position them.
        if (i > 0 && ScriptOf(c) == HB_SCRIPT_INHERITED && faces_[i - 1] != nullptr &&
            faces_[i - 1]->HasGlyph(c)) {
            faces_[i] = faces_[i - 1];
        } else {
            faces_[i] = chain.FaceFor(c);
        }
    }
}

std::vector<int32_t> TextParagraph::Advances() const {
    std::vector<int32_t> advances;
    std::vector<bool> starts;
    Measure(advances, starts);
    return advances;
}

// Credits each glyph's advance to the first character of its cluster. If "fi" becomes one glyph,
// its whole advance goes to f, i gets 0, and starts is {true, false, true}: no cut may fall
// inside. The extra last entry marks the end of the text as a boundary.
void TextParagraph::Measure(std::vector<int32_t>& advances, std::vector<bool>& starts) const {
    advances.assign(text_.size(), 0);
    starts.assign(text_.size() + 1, false);
    starts[text_.size()] = true;
    for (const Run& run : Shape(0, text_.size())) {
        for (const Glyph& glyph : run.Glyphs) {
            advances[glyph.Cluster] += glyph.Advance;
            starts[glyph.Cluster] = true;
        }
    }
    if (!text_.empty()) {
        starts[0] = true;
    }
}

// Expects [begin, end) to share one face and level, with run.Level already set. Without a usable
// face the run stays empty and its characters take no width.
void TextParagraph::ShapeRun(size_t begin, size_t end, Run& run) const {
    FontFace* face = faces_[begin];
    if (face == nullptr || !face->SetCellHeight(cellHeight_)) {
        return;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text goes in with the run as a window on it, so letters at the run's edges can
    // join according to their neighbours, and clusters come back as indices into text_.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text_.data()),
                        static_cast<int>(text_.size()), static_cast<unsigned>(begin),
                        static_cast<int>(end - begin));
    // Set before the guess, which fills in only the properties still unset, such as the script.
    hb_buffer_set_direction(buffer, (run.Level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->Shaper(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const int32_t bold = face->EmboldenAdvance();
    for (unsigned i = 0; i < count; ++i) {
        // Glyphs that do not advance, such as combining marks, get no bold widening, or they would
        // push the next letter away.
        const int32_t advance = positions[i].x_advance + (positions[i].x_advance > 0 ? bold : 0);
        run.Glyphs.push_back({face, infos[i].codepoint, infos[i].cluster, advance, positions[i].x_offset,
                              positions[i].y_offset});
    }
    hb_buffer_destroy(buffer);
}

// Returns runs in text order. With one face and level, "ab 12 вг" splits before в: the space and
// digits stay with the Latin run, and only the Cyrillic letter changes the script.
std::vector<TextParagraph::Run> TextParagraph::Shape(size_t begin, size_t end) const {
    std::vector<Run> runs;
    size_t runBegin = begin;
    hb_script_t runScript = HB_SCRIPT_COMMON;
    for (size_t i = begin; i < end; ++i) {
        const hb_script_t script = ScriptOf(text_[i]);
        const bool scriptChanges =
            !IsNeutralScript(script) && !IsNeutralScript(runScript) && script != runScript;
        if (i > runBegin &&
            (levels_[i] != levels_[runBegin] || faces_[i] != faces_[runBegin] || scriptChanges)) {
            runs.push_back({levels_[runBegin], {}});
            ShapeRun(runBegin, i, runs.back());
            runBegin = i;
            runScript = HB_SCRIPT_COMMON;
        }
        if (!IsNeutralScript(script)) {
            runScript = script;
        }
    }
    if (end > runBegin) {
        runs.push_back({levels_[runBegin], {}});
        ShapeRun(runBegin, end, runs.back());
    }
    return runs;
}

// The trimmed end is also what the line reports. A line of spaces alone shrinks to an empty one of
// width 0.
TextLine TextParagraph::MakeLine(size_t begin, size_t end, bool trimTrailingSpace) const {
    while (trimTrailingSpace && end > begin && IsSpace(text_[end - 1])) {
        --end;
    }
    std::vector<Run> runs = Shape(begin, end);
    // Runs from the highest level down to the lowest odd one are reversed in place, which puts
    // right-to-left runs (and numbers inside them) in the order they are seen.
    int32_t highest = 0;
    // Stays at this value when no run is right-to-left, so the reordering loop below does not run.
    int32_t lowestOdd = INT32_MAX;
    for (const Run& run : runs) {
        highest = std::max(highest, run.Level);
        if ((run.Level & 1) != 0) {
            lowestOdd = std::min(lowestOdd, run.Level);
        }
    }
    // For runs A B C D E at levels 0 1 2 1 0, level 2 reverses C alone and level 1 turns B C D
    // into D C B, giving A D C B E. Glyphs within a run are already in visual order from the
    // shaper.
    for (int32_t level = highest; level >= lowestOdd; --level) {
        for (auto first = runs.begin(); first != runs.end();) {
            if (first->Level < level) {
                ++first;
                continue;
            }
            auto last =
                std::find_if(first, runs.end(), [level](const Run& run) { return run.Level < level; });
            std::reverse(first, last);
            first = last;
        }
    }
    TextLine line;
    int32_t pen = 0;
    for (const Run& run : runs) {
        for (const Glyph& glyph : run.Glyphs) {
            // Offsets shift only this glyph; the pen moves by the advance alone.
            line.Glyphs.push_back({glyph.Face, glyph.GlyphId, pen + glyph.XOffset, glyph.YOffset});
            pen += glyph.Advance;
        }
    }
    // Rounded up, so a line reaching partly into a pixel counts it: 64 gives 1, 65 gives 2.
    line.Width = (pen + 63) / 64;
    line.Begin = begin;
    line.End = end;
    return line;
}

} // namespace zeplo
