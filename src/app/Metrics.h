#pragma once
#include "app/AppState.h"

namespace zeplo {

// The orientation code for a rotation in degrees (0, 90, 180, 270); 0 for anything else.
uint8_t OrientationCode(int32_t degrees);

// Screen size for the given display mode and orientation: swapped at 90 and 270 degrees.
void SetScreenSize(ScreenMetricsRecord& screen, int32_t modeWidth, int32_t modeHeight, uint8_t orientation);

// Scale, layout size and the sizes by scale, from the frame buffer size already in screen.
void ComputeMetrics(ScreenMetricsRecord& screen, LayoutMetricsRecord& layout);

} // namespace zeplo
