/*
 * Draws into the back buffer and paces the frames of a fade. FillRect works in native coordinates,
 * and FillScreenRect turns rotated ones into those first. The fades rescale the whole buffer and
 * show each step through PresentPaced, which sleeps until the frame is due by the refresh period
 * that NoteDisplayChange stored.
 */
#include "gfx/Display.h"
#include "gfx/PixelRows.h"
#include "platform/display/DisplayBackend.h"
#include "platform/thread/Tick.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace zeplo {
namespace {

// A frame's length where the screen does not say how often it refreshes: about 60 Hz.
constexpr uint32_t kDefaultRefreshMs = 16;

// Opacities above OpaqueWeight count as opaque, so FillRect can test for equality.
uint32_t Weight(uint8_t opacity) {
    return std::min<uint32_t>(opacity, OpaqueWeight);
}

} // namespace

int32_t Display::Clear(uint8_t value) {
    if (BackBuffer == nullptr) {
        return 0;
    }
    std::memset(BackBuffer, value, static_cast<size_t>(BackBufferBytes));
    return 1;
}

const Brush* Display::SelectBrush(const Brush* brush) {
    if (brush == nullptr) {
        LastError = DisplayErrorNoBrush;
        return nullptr;
    }
    const Brush* previous = SelectedBrush;
    SelectedBrush = brush;
    return previous;
}

int32_t Display::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity) {
    if (BackBuffer == nullptr) {
        return 0;
    }
    // The far edges count as inside because x2 and y2 are exclusive: x2 == Width fills up to the
    // last column.
    const auto inside = [this](int32_t x, int32_t y) {
        return x >= 0 && x <= Width && y >= 0 && y <= Height;
    };
    // A rectangle with neither given corner on the screen is dropped rather than clipped, and that
    // still counts as success.
    if ((!inside(x1, y1) && !inside(x2, y2)) || SelectedBrush == nullptr) {
        return 1;
    }
    // The corners may come in either order: x1 50 and x2 -10 give left 0 and right 50. One corner
    // is known to be inside, so right - left is never negative.
    const int32_t left = std::max(std::min(x1, x2), 0);
    const int32_t right = std::min(std::max(x1, x2), Width);
    const int32_t top = std::max(std::min(y1, y2), 0);
    const int32_t bottom = std::min(std::max(y1, y2), Height);
    const uint16_t color = SelectedBrush->Color;
    const uint32_t weight = Weight(opacity);
    for (int32_t y = top; y < bottom; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(BackBuffer + static_cast<intptr_t>(y) * YStep) + left;
        const int32_t count = right - left;
        if (weight == OpaqueWeight) {
            std::fill(row, row + count, color);
            continue;
        }
        BlendRowColor(row, count, color, weight);
    }
    return 1;
}

int32_t FillScreenRect(Display* display, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity,
                       int32_t rotation) {
    if (display == nullptr) {
        return 0;
    }
    // Mirrored in 64 bits, so that no corner far off screen can wrap onto it.
    const auto mirror = [](int32_t size, int32_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{size} - v, INT32_MIN, INT32_MAX));
    };
    // On a 240 x 320 display, (10, 20)-(30, 60) becomes (20, 310)-(60, 290); FillRect sorts the
    // swapped corners. Only the two quarter turns are mapped, and DMDO_180 is drawn as it comes.
    if (rotation == DMDO_90) {
        return display->FillRect(y1, mirror(display->Height, x1), y2, mirror(display->Height, x2), opacity);
    }
    if (rotation == DMDO_270) {
        return display->FillRect(mirror(display->Width, y1), x1, mirror(display->Width, y2), x2, opacity);
    }
    return display->FillRect(x1, y1, x2, y2, opacity);
}

void Display::NoteDisplayChange() {
    const uint32_t reported = backend_ != nullptr ? backend_->RefreshPeriodMs() : 0;
    refreshPeriodMs_ = reported != 0 ? reported : kDefaultRefreshMs;
}

int32_t Display::PresentPaced() {
    // Each frame is due one period after the previous one began, so the time a present takes does
    // not add up over a transition; a frame that comes late is shown at once and the count restarts.
    const uint32_t due = frameStartMs_ + refreshPeriodMs_;
    // The signed difference survives a wrap of the tick counter. With a frame begun at 1000, a
    // period of 16 and the clock at 1010, ahead is 6. The upper bound below keeps a sleep within
    // one period.
    const auto ahead = static_cast<int32_t>(due - TickCount());
    const bool wait = framePaced_ && ahead > 0 && ahead <= static_cast<int32_t>(refreshPeriodMs_);
    if (wait) {
        SleepMs(static_cast<uint32_t>(ahead));
    }
    const int32_t presented = Present();
    // Present stored its real start time; the due time replaces it so that oversleeping does not
    // add up. Waking at 1018 for a frame due at 1016 still counts from 1016.
    if (wait && presented != 0) {
        frameStartMs_ = due;
    }
    return presented;
}

void Display::FadeOut(int32_t step) {
    if (BackBuffer == nullptr) {
        return;
    }
    // A step of 0 or less would keep the loop from ending.
    step = std::max(step, 1);
    uint16_t* pixels = reinterpret_cast<uint16_t*>(BackBuffer);
    const size_t count = static_cast<size_t>(Width) * Height;
    BeginDraw();
    // Each pass darkens the already darkened picture.
    for (int32_t level = 31; level > 9; level -= step) {
        ScaleRow(pixels, pixels, count, static_cast<uint32_t>(level));
        PresentPaced();
    }
    EndDraw();
}

void Display::FadeIn(int32_t step) {
    if (BackBuffer == nullptr) {
        return;
    }
    step = std::max(step, 1);
    const size_t count = static_cast<size_t>(Width) * Height;
    // Every level is scaled from this copy, as the darkened pixels have lost their low bits.
    // Without memory for it the fade is skipped and the picture stays.
    const std::unique_ptr<uint16_t[]> saved(new (std::nothrow) uint16_t[count]);
    if (saved == nullptr) {
        return;
    }
    uint16_t* pixels = reinterpret_cast<uint16_t*>(BackBuffer);
    BeginDraw();
    std::memcpy(saved.get(), pixels, static_cast<size_t>(BackBufferBytes));
    // Step 8 runs through 8, 16, 24 and 32, and weight 32 returns the saved pixels unchanged.
    for (int32_t level = 8; level <= 32; level += step) {
        ScaleRow(pixels, saved.get(), count, static_cast<uint32_t>(level));
        PresentPaced();
    }
    EndDraw();
}

} // namespace zeplo
