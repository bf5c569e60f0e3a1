#include "gfx/Display.h"
#include "shell/AppState.h"
#include "ui/ScreenCapture.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {
namespace {

constexpr int32_t kTurnFrames = 7;
constexpr int32_t kResizeFrames = 2;

Surface FlipFront; // the visible parts of the two pictures
Surface FlipBack;

// A picture taller than the screen is turned as the part of it on screen.
void TakeVisiblePart(const ScreenPicture& picture, int32_t& y, Surface& out) {
    const int32_t screenHeight = ScreenMetrics.ScreenHeight;
    if (picture.Height() <= screenHeight) {
        picture.CopyTo(out, picture.Width(), picture.Height(), 0, 0);
    } else if (y < 0) {
        picture.CopyTo(out, ScreenMetrics.ScreenWidth, std::min(y + picture.Height(), screenHeight), 0, -y);
        y = 0;
    } else {
        picture.CopyTo(out, ScreenMetrics.ScreenWidth, screenHeight, 0, 0);
    }
}

void ShowFrame(int32_t y, bool addReflection) {
    if (MainDisplay == nullptr) {
        return;
    }
    MainDisplay->BeginDraw();
    MainDisplay->Clear(0);
    const int32_t x = (ScreenMetrics.ScreenWidth - FrameScratch.Width) / 2;
    DrawPicture(FrameScratch, x, y, BlitMode::Copy, OpaqueWeight);
    if (addReflection && FlipReflection.MakeReflection(FrameScratch, 0) != 0) {
        DrawPicture(FlipReflection, (ScreenMetrics.ScreenWidth - FlipReflection.Width) / 2,
                    y + FrameScratch.Height, BlitMode::Copy, OpaqueWeight);
    }
    DrawStatusLine();
    DrawNowPlayingBars(0);
    MainDisplay->EndDraw();
    // One frame a refresh of the display: 18 frames turn the card in about 300 ms, a motion the eye
    // follows, where frames presented as fast as they are drawn pass unseen.
    MainDisplay->PresentPaced();
}

// The picture as a card turned edge-on by inset at the receding side: the right side with
// direction 2, the left with direction 1.
void ShowTurned(const Surface& picture, int32_t width, int32_t height, int32_t inset, int32_t direction,
                int32_t y, bool reflection) {
    const int32_t bottom = height - 1;
    const bool rightRecedes = direction == 2;
    const int32_t leftInset = rightRecedes ? 0 : inset;
    const int32_t rightInset = rightRecedes ? inset : 0;
    FrameScratch.MakeTrapezoid(picture, {0, leftInset}, {width, rightInset}, {0, bottom - leftInset},
                               {width, bottom - rightInset}, 0, reflection);
    ShowFrame(y, false);
}

} // namespace

void FlipPictures(ScreenPicture front, ScreenPicture back, int32_t frontY, int32_t backY,
                  bool frontReflection, bool backReflection, int32_t direction) {
    StopFrameTimer();
    TakeVisiblePart(front, frontY, FlipFront);
    TakeVisiblePart(back, backY, FlipBack);
    const int32_t w = FlipFront.Width;
    const int32_t h = FlipFront.Height;
    const int32_t bw = FlipBack.Width;
    const int32_t bh = FlipBack.Height;

    // The front shrinks a little, turns away, and the back turns in and grows to its size.
    int32_t width = w;
    int32_t height = h;
    int32_t y = frontY;
    for (int32_t i = 0; i < kResizeFrames; ++i) {
        y += h / 64;
        width -= w / 32;
        height -= h / 32;
        FrameScratch.Resize(FlipFront, width, height);
        ShowFrame(y, frontReflection);
    }
    for (int32_t i = 1; i <= kTurnFrames; ++i) {
        ShowTurned(FlipFront, width - i * (width / 8), height, i * (height / 32), direction, y,
                   frontReflection);
        if (i == kTurnFrames / 2) {
            CaptureTransitionMiddle();
        }
    }

    UiState.TrackListShown = !UiState.TrackListShown;

    // The back turns from the other side: its receding side is the mirror of the front's.
    const int32_t backDirection = direction == 2 ? 1 : 2;
    int32_t backWidth = bw - bw / 16;
    int32_t backHeight = bh - bh / 16;
    y = backY + bh / 32;
    for (int32_t i = 1; i <= kTurnFrames; ++i) {
        ShowTurned(FlipBack, i * (backWidth / 8), backHeight, backHeight / 4 - (i - 1) * (backHeight / 32),
                   backDirection, y, backReflection);
    }
    for (int32_t i = 0; i < kResizeFrames; ++i) {
        y -= bh / 64;
        backWidth += bw / 32;
        backHeight += bh / 32;
        FrameScratch.Resize(FlipBack, backWidth, backHeight);
        ShowFrame(y, backReflection);
    }
    StartFrameTimer();
}

} // namespace zeplo
