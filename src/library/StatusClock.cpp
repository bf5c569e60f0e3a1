/*
 * Keeps the status line's time as a text and a picture that change together. UpdateClock reads the
 * time and passes it to UpdateClockAt, which formats it, compares it with ClockText and renders
 * only on a change.
 */
#include "library/StatusClock.h"

#include "gfx/TextRendering.h"
#include "platform/time/TimePicture.h"
#include "shell/AppState.h"
#include "shell/Settings.h"

namespace zeplo {

std::u16string ClockText;
Surface ClockImage;

namespace {

// The formatter's buffer, its terminator included.
constexpr size_t kClockCapacity = 20;

// Folds A to Z only; any other character must match exactly.
char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Whether shown starts with text, letters compared without regard to case.
bool StartsWithNoCase(const std::u16string& shown, const std::u16string& text) {
    // Keeps the loop below from indexing past the end of shown.
    if (shown.size() < text.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (FoldCase(shown[i]) != FoldCase(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool UpdateClock() {
    return UpdateClockAt(CurrentTimeOfDay());
}

bool UpdateClockAt(const TimeOfDay& now) {
    std::u16string text;
    if (!FormatTimePicture(TimeFormat, now, kClockCapacity, text)) {
        FormatTimePicture(kDefaultTimeFormat, now, kClockCapacity, text);
    }
    if (StartsWithNoCase(ClockText, text)) {
        return false;
    }
    // Stored before rendering, since the picture is drawn from ClockText and the next call
    // compares against it.
    ClockText = text;
    ClockImage.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 400, 0xFFFFFF, ClockText, DT_SINGLELINE,
                          0, 0, 0);
    return true;
}

} // namespace zeplo
