#pragma once
#include "gfx/Surface.h"
#include "platform/time/LocalTime.h"

#include <string>

namespace zeplo {

// The time of day as the status line last showed it, and its picture.
extern std::u16string ClockText;
extern Surface ClockImage;

// Formats the local time by the TimeFormat setting and, when the text differs from the one shown
// (ignoring letter case), keeps and renders it. True when the clock changed and the screen needs
// drawing. A picture string the formatter refuses gives the default format's text.
bool UpdateClock();
bool UpdateClockAt(const TimeOfDay& now);

} // namespace zeplo
