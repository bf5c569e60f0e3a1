#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zeplo {

class FontCatalog;
class FontFace;

// Where a text that does not fit its box is cut. The cut is marked with an ellipsis and falls
// between whole characters as a reader sees them (a letter with its marks, an emoji with its
// modifiers and joiners): End keeps the text's start, Start keeps its end (a path's last folders).
enum class TextCut : uint8_t { None, End, Start };

// How a text is laid out: the face family, its cell height in pixels and OpenType weight, and
// whether it wraps at word boundaries, is centred line by line, or stays on one line; with a cut,
// at most MaxLines lines (0: one without wrapping, any number with it) none wider than the box.
struct TextStyle {
    std::string Family = "Tahoma";
    int32_t CellHeight = 0;
    int32_t Weight = 400;
    bool WordWrap = false;
    bool Centre = false;
    bool SingleLine = false;
    TextCut Cut = TextCut::None;
    int32_t MaxLines = 0;
};

// One glyph placed on a line: pen position in 26.6 pixels from the line's left edge and baseline.
struct PlacedGlyph {
    FontFace* Face = nullptr;
    uint32_t GlyphId = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

struct TextLine {
    int32_t Width = 0; // pixels; the spaces where a line was wrapped are not counted
    std::vector<PlacedGlyph> Glyphs;
    // The characters of its paragraph (code points) the line shows, and whether an ellipsis stands
    // for the rest (after them for a cut at the end, before them for a cut at the start).
    size_t Begin = 0;
    size_t End = 0;
    bool Ellipsis = false;
};

// Lines of a text, in visual order within each line (right-to-left runs already reversed).
struct TextLayout {
    int32_t CellHeight = 0;
    int32_t Ascent = 0; // pixels from a line's top to its baseline
    std::vector<TextLine> Lines;

    int32_t Height() const { return CellHeight * static_cast<int32_t>(Lines.size()); }
};

// Text shaping and drawing with the system's fonts (FreeType, HarfBuzz, fontconfig, FriBidi,
// libunibreak). Faces are opened once and kept; any thread may call, one call at a time runs.
class TextEngine {
public:
    // The engine over the system's fonts, created on first use; nullptr when the font libraries
    // cannot start.
    static TextEngine* System();
    // An engine over the fonts of one fontconfig configuration file.
    static std::unique_ptr<TextEngine> Create(const std::string& fontconfigFile);
    ~TextEngine();

    // Width of the text on one line in pixels; -1 when no font is available.
    int32_t MeasureLine(std::u16string_view text, const TextStyle& style);

    // Lays the text out in a box boxWidth pixels wide. False when no font is available.
    bool Layout(std::u16string_view text, const TextStyle& style, int32_t boxWidth, TextLayout& out);

    // Adds the glyphs' coverage (0..255, saturating) into an 8-bit buffer of width x height;
    // line i starts at row i x CellHeight and at the column its x origin gives.
    void Draw(const TextLayout& layout, const std::vector<int32_t>& lineOrigins, uint8_t* coverage,
              int32_t width, int32_t height);

private:
    explicit TextEngine(std::unique_ptr<FontCatalog> catalog);

    std::mutex mutex_;
    std::unique_ptr<FontCatalog> catalog_;
};

} // namespace zeplo
