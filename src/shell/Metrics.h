#pragma once
#include "platform/window/PointerMapping.h"
#include "shell/AppState.h"

namespace zeplo {

// Screen size for the given display mode and orientation: swapped at 90 and 270 degrees.
void SetScreenSize(ScreenMetricsRecord& screen, int32_t modeWidth, int32_t modeHeight, uint8_t orientation);

// Scale, layout size and the sizes by scale, from the frame buffer size already in screen.
void ComputeMetrics(ScreenMetricsRecord& screen, LayoutMetricsRecord& layout);

// How the window's pointer positions reach layout units: through the frame buffer, the current
// orientation and the scale.
PointerMapping PointerMappingFor(const ScreenMetricsRecord& screen);

} // namespace zeplo
