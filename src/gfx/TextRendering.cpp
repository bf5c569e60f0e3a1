#include "gfx/TextRendering.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "gfx/Display.h"
#include "gfx/Surface.h"
#include "platform/text/TextEngine.h"

namespace zeplo {

namespace {

// The 256 shades between background and text colour for each glyph coverage value, reduced to
// 5 bits a channel as a 5-5-5 bitmap would hold them, then widened to RGB565 (green's low bit 0).
void MakeShades(uint32_t textColor, uint32_t backgroundColor, uint16_t (&shades)[256]) {
    const int32_t fg[3] = {static_cast<int32_t>(textColor & 0xFF),
                           static_cast<int32_t>((textColor >> 8) & 0xFF),
                           static_cast<int32_t>((textColor >> 16) & 0xFF)};
    const int32_t bg[3] = {static_cast<int32_t>(backgroundColor & 0xFF),
                           static_cast<int32_t>((backgroundColor >> 8) & 0xFF),
                           static_cast<int32_t>((backgroundColor >> 16) & 0xFF)};
    for (int32_t coverage = 0; coverage < 256; ++coverage) {
        uint32_t channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = static_cast<uint32_t>(
                bg[c] + ((fg[c] - bg[c]) * coverage + (fg[c] >= bg[c] ? 127 : -127)) / 255);
        }
        const auto rgb555 =
            static_cast<uint16_t>(((channel[0] >> 3) << 10) | ((channel[1] >> 3) << 5) | (channel[2] >> 3));
        shades[coverage] = Rgb555ToRgb565(rgb555);
    }
}

TextStyle StyleFor(int32_t fontHeight, int32_t fontWeight, uint32_t formatFlags) {
    TextStyle style;
    style.CellHeight = fontHeight;
    style.Weight = fontWeight;
    style.WordWrap = (formatFlags & DT_WORDBREAK) != 0;
    style.Centre = (formatFlags & DT_CENTER) != 0;
    style.SingleLine = (formatFlags & DT_SINGLELINE) != 0;
    return style;
}

int32_t FailEmpty(Surface& surface) {
    // A failed rendering leaves nothing that could be drawn as if it were the text.
    surface.Width = 0;
    surface.Height = 0;
    surface.HasAlpha = 0;
    return 0;
}

} // namespace

int32_t Surface::RenderText(Display* display, int32_t fontHeight, int32_t fontWeight, uint32_t textColor,
                            std::u16string_view text, uint32_t formatFlags, int32_t boxed, int32_t extraWidth,
                            uint32_t backgroundColor) {
    // The text ends at its terminating zero, as in the fixed text buffers callers keep.
    text = text.substr(0, text.find(u'\0'));
    TextEngine* engine = TextEngine::System();
    if (engine == nullptr || fontHeight <= 0) {
        return FailEmpty(*this);
    }
    const TextStyle style = StyleFor(fontHeight, fontWeight, formatFlags);
    TextLayout layout;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    if (boxed != 0) {
        if (display == nullptr) {
            return FailEmpty(*this);
        }
        // The box is the screen as the user holds it.
        const int32_t orientation = GetDisplayOrientation();
        const bool upright = orientation == DMDO_0 || orientation == DMDO_180;
        boxWidth = (upright ? display->Width : display->Height) + extraWidth;
        boxHeight = upright ? display->Height : display->Width;
        if (boxWidth <= 0 || !engine->Layout(text, style, boxWidth, layout)) {
            return FailEmpty(*this);
        }
    } else {
        // As wide as the whole text on one line and one line high; a line separator in it still
        // ends the first line, and what follows is below the box.
        if (!engine->Layout(text, style, INT32_MAX, layout) || layout.Lines.empty()) {
            return FailEmpty(*this);
        }
        boxWidth = layout.Lines.size() == 1 ? layout.Lines.front().Width : engine->MeasureLine(text, style);
        boxHeight = fontHeight;
    }
    if (boxWidth <= 0) {
        return FailEmpty(*this);
    }
    // Text that runs past the bottom of the box is cut there, as it would be on screen.
    return DrawTextLayout(layout, style.Centre, boxWidth, std::min(layout.Height(), boxHeight), textColor,
                          backgroundColor);
}

int32_t Surface::RenderTextInBox(int32_t fontHeight, int32_t fontWeight, uint32_t textColor,
                                 std::u16string_view text, uint32_t formatFlags, int32_t boxWidth,
                                 int32_t maxLines, uint32_t backgroundColor) {
    text = text.substr(0, text.find(u'\0'));
    TextEngine* engine = TextEngine::System();
    if (engine == nullptr || fontHeight <= 0 || boxWidth <= 0) {
        return FailEmpty(*this);
    }
    TextStyle style = StyleFor(fontHeight, fontWeight, formatFlags);
    style.SingleLine = !style.WordWrap;
    style.Cut = (formatFlags & DT_PATH_ELLIPSIS) != 0 ? TextCut::Start : TextCut::End;
    style.MaxLines = std::max(maxLines, 0);
    TextLayout layout;
    if (!engine->Layout(text, style, boxWidth, layout) || layout.Lines.empty()) {
        return FailEmpty(*this);
    }
    int32_t width = boxWidth;
    if (!style.Centre) {
        width = 0;
        for (const TextLine& line : layout.Lines) {
            width = std::max(width, line.Width);
        }
    }
    return DrawTextLayout(layout, style.Centre, std::min(width, boxWidth), layout.Height(), textColor,
                          backgroundColor);
}

int32_t Surface::DrawTextLayout(const TextLayout& layout, bool centre, int32_t width, int32_t height,
                                uint32_t textColor, uint32_t backgroundColor) {
    if (width <= 0 || height <= 0 || !SizePixels(width, height)) {
        return FailEmpty(*this);
    }
    HasAlpha = 0;
    std::vector<int32_t> origins;
    origins.reserve(layout.Lines.size());
    for (const TextLine& line : layout.Lines) {
        origins.push_back(centre ? (width - line.Width) / 2 : 0);
    }
    // The coverage buffer only grows, like the Surfaces it serves; one per rendering thread.
    thread_local std::vector<uint8_t> coverage;
    const size_t count = static_cast<size_t>(width) * height;
    coverage.assign(count, 0);
    TextEngine::System()->Draw(layout, origins, coverage.data(), width, height);

    uint16_t shades[256];
    MakeShades(textColor, backgroundColor, shades);
    for (size_t i = 0; i < count; ++i) {
        Pixels[i] = shades[coverage[i]];
    }
    return 1;
}

} // namespace zeplo
