#pragma once
#include <cstdint>

namespace zeplo {

// How a position on the window becomes a point of the user-facing screen in layout units. The window
// shows the whole back buffer, stretched when the two sizes differ or between bars (KeepsAspect); the back
// buffer holds the screen in its native orientation, and the drawing turns the picture by the orientation
// code (1: 90 degrees, 4: 270; 0 and 2 draw unturned); a layout unit is Scale pixels.
struct PointerMapping {
    int32_t BufferWidth = 0; // the back buffer in pixels; 0 until the display is open: the window's size
    int32_t BufferHeight = 0;
    int32_t Orientation = 0;
    int32_t Scale = 1;
    // A square screen's window procedure scales every point by 4/3, as its touch panel reported a
    // quarter less; the window's points are true layout units, so they are reported three quarters.
    bool SquareScreen = false;
    // The window shows the back buffer at its own aspect between bars (FitFrame), as a resized SDL
    // window does; a touch panel covers it whole.
    bool KeepsAspect = false;
};

// fx and fy are the position as fractions of the window's width and height. A drag that leaves the
// window may pass fractions outside 0..1; the result is held to the screen's edges.
void MapPointer(const PointerMapping& mapping, int32_t windowWidth, int32_t windowHeight, float fx, float fy,
                int32_t& x, int32_t& y);

// A pointer message's lParam: x in the low 16 bits, y in the next 16.
inline int64_t PointerLParam(int32_t x, int32_t y) {
    return static_cast<int64_t>(x & 0xFFFF) | (static_cast<int64_t>(y & 0xFFFF) << 16);
}

} // namespace zeplo
