/*
 * Slides one screen picture out while another comes in, blocking the caller until the last frame
 * is presented. Both pictures move by the same amount at each step, and the toolbar and
 * now-playing layer can be tied to either. Each frame is drawn whole, from a cleared buffer to the
 * status line on top. The frame timer is stopped first and a normal frame requested at the end, so
 * the two do not draw at once.
 */
#include "gfx/Display.h"
#include "platform/thread/Tick.h"
#include "shell/AppState.h"
#include "shell/Skin.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

namespace zeplo {
namespace {

constexpr int32_t kSlideSteps = 8;
constexpr uint8_t kHighlightDarkening = 15;

// A picture and its pixel position; a coordinate of 0 is a request to centre, not the screen's
// edge.
struct Placed {
    ScreenPicture Picture;
    int32_t X = 0;
    int32_t Y = 0;
};

// An x of 0 centres a picture that has a width; a y of 0 centres it vertically.
void Centre(Placed& p) {
    if (p.X == 0 && p.Picture.Width() > 0) {
        p.X = (ScreenMetrics.ScreenWidth - p.Picture.Width()) / 2;
    }
    if (p.Y == 0) {
        p.Y = (ScreenMetrics.ScreenHeight - p.Picture.Height()) / 2;
    }
}

int32_t FollowX(int32_t follows, const Placed& first, const Placed& second, int32_t otherwise) {
    if (follows == 1) {
        return first.X;
    }
    if (follows == 2) {
        return second.X;
    }
    return otherwise;
}

} // namespace

void SlideScreens(ScreenPicture firstPicture, ScreenPicture secondPicture, int32_t firstX, int32_t firstY,
                  int32_t secondX, int32_t secondY, int32_t direction, bool moveHighlight, uint32_t pauseMs,
                  int32_t toolbarFollows, int32_t layerFollows) {
    StopFrameTimer();
    const int32_t width = ScreenMetrics.ScreenWidth;
    const int32_t step = width / kSlideSteps;
    Placed first{firstPicture, firstX, firstY};
    Placed second{secondPicture, secondX, secondY};
    Centre(first);
    Centre(second);
    const bool fromRight = direction != 2;
    Placed& arriving = fromRight ? second : first;
    Placed& leaving = fromRight ? first : second;
    // The arriving picture ends at the x where the leaving one started, whatever its own x was.
    const int32_t target = leaving.X;
    // On a 480 wide screen with both at 0 it starts at 482. Eight steps of 60 bring it to 2, and
    // the last step sets it to 0.
    arriving.X += fromRight ? width + 2 : -(width + 2);
    const int32_t move = fromRight ? -step : step;

    // One step a refresh of the display, and at least pauseMs apart.
    const uint32_t refresh = MainDisplay != nullptr ? MainDisplay->RefreshPeriodMs() : 0;
    for (int32_t i = 0; i < kSlideSteps && MainDisplay != nullptr; ++i) {
        // The paced present accounts for one refresh, so only the rest is slept: a pause of 25
        // with a refresh of 16 sleeps 9. The comparison also keeps the unsigned subtraction from
        // wrapping.
        if (i > 0 && pauseMs > refresh) {
            SleepMs(pauseMs - refresh);
        }
        first.X += move;
        second.X += move;
        const bool last = i == kSlideSteps - 1;
        const bool there = fromRight ? arriving.X <= target : arriving.X >= target;
        // Division rounds the step down, so the last step is forced onto the target.
        if (there || last) {
            arriving.X = target;
        }
        const bool arrived = arriving.X == target;
        MainDisplay->BeginDraw();
        MainDisplay->Clear(0);
        if (!arrived) {
            leaving.Picture.Draw(leaving.X, leaving.Y);
        }
        arriving.Picture.Draw(arriving.X, arriving.Y);
        if (fromRight && moveHighlight) {
            // The held row leaves with its list.
            RowHighlight& h = UiState.FileRowHighlight;
            // This moves the shared highlight itself, not a copy, so it stays shifted after the
            // slide.
            h.Left -= step;
            h.Right -= step;
            FillWith(BlackBrush, h.Left, h.Top, h.Right, h.Bottom, kHighlightDarkening);
        }
        DrawToolbar(FollowX(toolbarFollows, first, second, 0));
        // At minus one screen width the layer draws nothing.
        const int32_t hidden = -width;
        DrawNowPlayingLayer(
            FollowX(layerFollows, first, second, layerFollows == 3 && fromRight ? 0 : hidden));
        DrawStatusLine();
        MainDisplay->EndDraw();
        MainDisplay->PresentPaced();
        if (arrived) {
            break;
        }
    }
    StartFrameTimer();
}

} // namespace zeplo
