#include "platform/window/PointerMapping.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

TEST(PointerMapping, WindowPositionsReachTheUserFacingScreenInLayoutUnits) {
    const struct {
        const char* name;
        PointerMapping mapping;
        float fx, fy;
        int32_t x, y;
    } cases[] = {
        // A 240 x 320 window over its own back buffer.
        {"same size", {0, 0, 0, 1}, 0.5f, 0.25f, 120, 80},
        {"doubled screen", {480, 640, 0, 2}, 0.5f, 0.25f, 120, 80},
        {"window stretched over a smaller buffer", {120, 160, 0, 1}, 0.5f, 0.25f, 60, 40},
        {"the last pixel", {0, 0, 0, 1}, 1.0f, 1.0f, 239, 319},
        {"dragged out to the left and above", {0, 0, 0, 1}, -0.3f, -2.0f, 0, 0},
        {"dragged out to the right and below", {0, 0, 0, 1}, 4.0f, 1.5f, 239, 319},
        {"180 degrees draws unturned", {0, 0, 2, 1}, 0.5f, 0.25f, 120, 80},
        // Turned: the user-facing screen is 320 x 240. At 90 degrees its origin is the native
        // bottom-left corner, at 270 the native top-right one.
        {"90: native bottom left is the origin", {0, 0, 1, 1}, 0.0f, 0.999f, 0, 0},
        {"90: native top left is the user's right", {0, 0, 1, 1}, 0.0f, 0.0f, 319, 0},
        {"90: native bottom right is the user's bottom left", {0, 0, 1, 1}, 0.999f, 0.999f, 0, 239},
        {"270: native top right is the origin", {0, 0, 4, 1}, 0.999f, 0.0f, 0, 0},
        {"270: native bottom right is the user's right", {0, 0, 4, 1}, 0.999f, 0.999f, 319, 0},
        {"270 doubled", {480, 640, 4, 2}, 0.0f, 0.999f, 319, 239},
        // A square screen: three quarters, which the window procedure's 4/3 turns back into the
        // point, or the next one (180 -> 135 -> 180, 90 -> 68 -> 90, 319 -> 240 -> 320).
        {"square", {320, 320, 0, 1, true}, 180.5f / 320, 90.5f / 320, 135, 68},
        {"square, the last pixel", {320, 320, 0, 1, true}, 1.0f, 1.0f, 240, 240},
        // The 240 x 320 window showing a 120 x 80 buffer between bars at twice its size: 240 x 160
        // from row 80. Its middle is the buffer's; a point on a bar is held to the frame's edge.
        {"between bars", {120, 80, 0, 1, false, true}, 0.5f, 0.5f, 60, 40},
        {"between bars, the first row", {120, 80, 0, 1, false, true}, 0.0f, 81.0f / 320, 0, 0},
        {"on the bar above", {120, 80, 0, 1, false, true}, 0.5f, 0.1f, 60, 0},
        {"on the bar below", {120, 80, 0, 1, false, true}, 0.5f, 0.9f, 60, 79},
    };
    for (const auto& c : cases) {
        int32_t x = -1;
        int32_t y = -1;
        MapPointer(c.mapping, 240, 320, c.fx, c.fy, x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

} // namespace
} // namespace zeplo
