#pragma once
#include <cstdint>

namespace zeplo {

// Display orientation codes as the blits take them; only 1 and 4 rotate the drawing.
inline constexpr int32_t DMDO_0 = 0;
inline constexpr int32_t DMDO_90 = 1;
inline constexpr int32_t DMDO_180 = 2;
inline constexpr int32_t DMDO_270 = 4;

// The current orientation of the screen: 0, 1, 2 or 4. Any thread may ask.
int32_t GetDisplayOrientation();

// Sets what GetDisplayOrientation reports (from --rotate, or a rotation the device layer applies).
// A code other than the four is stored as 0.
void SetDisplayOrientation(int32_t code);

// 0, 90, 180, 270 degrees to the orientation code; -1 for any other angle.
int32_t OrientationFromDegrees(int32_t degrees);

} // namespace zeplo
