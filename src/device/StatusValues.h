#pragma once
#include "gfx/Surface.h"

#include <cstdint>
#include <string>

namespace zeplo {

// What the status line shows of the phone and the battery. The phone-status and power handling
// write it; the status line reads it every frame. Each value is a single byte or word, so the
// power notification thread may write it without a lock.
struct StatusValuesRecord {
    std::u16string OperatorText = u" "; // the name, the flight-mode or no-service text
    Surface OperatorImage;
    int32_t OperatorTextX = 1;    // layout units; 1 while no operator name was read (no signal bars)
    int32_t OperatorRoom = 0;     // pixels: the width OperatorImage was fitted to
    uint8_t SignalBars = 0;       // 0..5
    uint8_t StatusIcons[5] = {};  // icon numbers of the skin's status strip; 0 none
    uint8_t BatteryPercent = 255; // 0..100; above 100 unknown, so no fill is drawn
    Brush BatteryBrush{BrushKind, PackRgb565(230, 230, 230)};
};

extern StatusValuesRecord StatusValues;

// OperatorImage from OperatorText: white on black on one line, ending in an ellipsis where it would
// pass room pixels (the space the status line leaves it before the clock; 0 or less: not yet
// known, the whole text); nothing for a blank text. The room is kept in OperatorRoom.
void RenderOperatorImage(int32_t room);

} // namespace zeplo
