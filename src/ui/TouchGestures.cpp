/*
 * Turns the presses, moves and releases of one finger into calls on TouchActions. A press tests
 * its point against the controls of the current screen and marks what it holds in UiState; moves
 * then drag the volume knob or a list and add up an album swipe. The release hands the list over
 * to its own motion, checks that the finger is still on the control it pressed, calls the action
 * and clears the marks. What passes from one event to the next lies in UiState, so a release acts
 * on what the press before it left there.
 */
#include "ui/TouchGestures.h"

#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/KineticScroll.h"
#include "ui/ListGeometry.h"
#include "ui/UiState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zeplo {
namespace {

// Layout units: the now-playing screen's top strip with its two up buttons, the width of each up
// button and of an album row's button zone, the finger's travel that still counts as a tap, the
// shortest tap, and the swipe that changes the album.
constexpr int32_t kTopStripBottom = 50;
constexpr int32_t kUpButtonWidth = 40;
constexpr int32_t kRowButtonZone = 40;
// A press above this height starts no list drag.
constexpr int32_t kStatusLineHeight = 16;
constexpr int32_t kToggleTop = 16;
constexpr int32_t kTapSlack = 9;
constexpr uint32_t kShortestTapMs = 60;
constexpr double kAlbumSwipe = 90.0;
constexpr double kMsPerSecond = 1000.0;

// left <= x < right and top <= y < bottom.
struct Rect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

// Pixels per layout unit. Finger positions come in layout units while row heights are in pixels,
// so one side is converted before the two are compared.
int32_t Scale() {
    return ScreenMetrics.Scale;
}

int32_t TopBarHeight() {
    return Skin.NowPlayingTopBar.Height; // T, pixels
}

// The toolbar's buttons and the quit question's OK and Cancel share one top and size; x alone
// tells them apart.
Rect ToolbarButton(int32_t x) {
    const ScreenLayoutRecord& l = ScreenLayout;
    return {x, l.ToolbarButtonTop, x + l.ButtonWidth, l.ToolbarButtonTop + l.ButtonHeight};
}

Rect BackButton() {
    return {0, 0, kUpButtonWidth, kTopStripBottom};
}

Rect ListToggleButton() {
    const int32_t w = ScreenMetrics.LayoutWidth;
    return {w - kUpButtonWidth, 0, w, kTopStripBottom};
}

// A round transport button: its pixel position and picture, in layout units.
Rect RoundButton(int32_t x, const Surface& picture) {
    // The edges are added in pixels and divided last, each rounding down: at scale 2 a picture 41
    // wide at pixel 101 covers layout x 50 up to, but not including, 71.
    const int32_t s = Scale();
    const int32_t top = ScreenLayout.TransportTop;
    return {x / s, top / s, (x + picture.Width) / s, (top + picture.Height) / s};
}

Rect PlayButton() {
    return RoundButton(ScreenLayout.PlayButtonX, Skin.Play);
}

Rect NextButton() {
    return RoundButton(ScreenLayout.ForwardButtonX, Skin.Forward);
}

Rect PreviousButton() {
    return RoundButton(ScreenLayout.BackwardButtonX, Skin.Backward);
}

// One top bar height tall, starting kToggleTop units below the bar: a bar of 50 units gives y 66
// up to 116.
Rect RepeatToggle() {
    const int32_t t = TopBarHeight() / Scale();
    return {0, t + kToggleTop, ScreenLayout.RepeatFrameWidth / Scale(), 2 * t + kToggleTop};
}

Rect ShuffleToggle() {
    const int32_t t = TopBarHeight() / Scale();
    const int32_t w = ScreenMetrics.LayoutWidth;
    return {w - ScreenLayout.RepeatFrameWidth / Scale(), t + kToggleTop, w, 2 * t + kToggleTop};
}

// The touch area reaches one knob width to the left of the knob's x and two to the right, so x 100
// and width 20 give 80 up to 140.
Rect VolumeKnob() {
    const int32_t kw = Skin.VolumeKnob.Width;
    const int32_t kh = Skin.VolumeKnob.Height;
    const int32_t knobX = UiState.VolumeKnobX;
    const int32_t top = ScreenLayout.VolumeKnobY;
    return {knobX - kw, top, knobX + 2 * kw, top + 2 * kh};
}

// The row under layout y of a list whose rows start rowsTop units below offset; -1 above the first.
int32_t RowAt(int32_t y, int32_t offset, int32_t rowsTop, int32_t rowHeight) {
    // Widened to 64 bits before the scaling, so a far offset does not overflow. With y 100, offset
    // -200, rowsTop 16, scale 2 and 60-pixel rows this is 568, which is row 9.
    const int64_t into = (int64_t{y} - offset - rowsTop) * Scale();
    // Tested before the division, which rounds towards zero and would turn a point just above the
    // list into row 0.
    if (into < 0 || rowHeight <= 0) {
        return -1;
    }
    return static_cast<int32_t>(std::min<int64_t>(into / rowHeight, INT32_MAX));
}

// The held row's highlight under layout y, in pixels, from left to right.
RowHighlight ListRowHighlight(int32_t y, int32_t rowHeight, int32_t left, int32_t right) {
    // Finds the row first and then its edges, so the highlight snaps to whole rows: at scale 1
    // with 50-pixel rows, a finger 120 below the first row's top lights 100 to 150. A height of
    // zero or less takes row 0 instead of dividing by it.
    const int32_t s = Scale();
    const int32_t offset = UiState.ScrollOffset;
    const int32_t row = rowHeight <= 0 ? 0 : ((y - offset - kHighlightRowsTop) * s) / rowHeight;
    const int32_t top = rowHeight * row + (offset + kHighlightRowsTop) * s;
    return {left, top, right, top + rowHeight};
}

RowHighlight FileRowHighlightAt(int32_t y) {
    return ListRowHighlight(y, LayoutMetrics.TrackRowHeight, 0, ScreenMetrics.ScreenWidth);
}

// Starts 5 units in from the left and stops 5 units short of the row button's width at the right,
// which leaves the button unlit.
RowHighlight FolderRowHighlightAt(int32_t y) {
    const int32_t s = Scale();
    const int32_t right = (ScreenMetrics.LayoutWidth - Skin.RowButton.Width - 5) * s;
    return ListRowHighlight(y, LayoutMetrics.AlbumRowHeight, 5 * s, right);
}

int32_t FileRowAt(int32_t y) {
    return RowAt(y, UiState.ScrollOffset, kFileRowsTop, LayoutMetrics.TrackRowHeight);
}

int32_t FolderRowAt(int32_t y) {
    return RowAt(y, UiState.ScrollOffset, kAlbumRowsTop, LayoutMetrics.AlbumRowHeight);
}

// The track list's rows start T pixels and 32 units below its offset.
int32_t TrackRowAt(int32_t y) {
    const int32_t s = Scale();
    const int32_t height = LayoutMetrics.TrackRowHeight;
    if (y < TopBarHeight() / s + TrackListScrollOffset + kTrackRowsTop || height <= 0) {
        return -1;
    }
    // Within the first row's top pixel on a doubled screen this is -1, truncated to row 0.
    const int32_t into = (y - TrackListScrollOffset - kTrackRowsTop) * s - TopBarHeight();
    // With T 101, scale 2 and offset 0, y 82 passes the test above (50 + 32) yet gives 50 * 2 -
    // 101 = -1, which is raised to 0.
    return std::max(into, 0) / height;
}

// The inverse of TrackRowAt: at scale 1 with T 100, offset -30 and 50-pixel rows, row 2 starts at
// 100 + 2 + 100 = 202.
RowHighlight TrackRowHighlightOf(int32_t row) {
    const int32_t height = LayoutMetrics.TrackRowHeight;
    const int32_t top = height * row + (TrackListScrollOffset + kTrackRowsTop) * Scale() + TopBarHeight();
    return {0, top, ScreenMetrics.ScreenWidth, top + height};
}

// A square around the press point, edges included: 9 units off in both directions still counts.
bool NearPress(int32_t x, int32_t y) {
    return std::abs(UiState.PressX - x) <= kTapSlack && std::abs(UiState.PressY - y) <= kTapSlack;
}

void ForgetPress() {
    UiState.PressX = 0;
    UiState.PressY = 0;
}

// A release lets go of every held control; one not tapped is cancelled silently, so none stays
// held into the next gesture.
void LetGoOfControls() {
    // OkPressed and CancelPressed are not cleared here; TapQuitQuestion does that.
    UiStateRecord& ui = UiState;
    ui.Dragging = false;
    ui.LeftButtonPressed = false;
    ui.CentreButtonPressed = false;
    ui.RightButtonPressed = false;
    ui.FolderRowPressed = false;
    ui.FileRowPressed = false;
    ui.TrackRowPressed = false;
    ui.BackPressed = false;
    ui.ListTogglePressed = false;
    ui.PlayPressed = false;
    ui.NextPressed = false;
    ui.PreviousPressed = false;
    ui.RepeatPressed = false;
    ui.ShufflePressed = false;
    ui.VolumeDragging = false;
}

} // namespace

void TouchGestures::OnPress(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    ui.TouchX = x;
    ui.TouchY = y;
    const ScreenLayoutRecord& l = ScreenLayout;
    // While the question is up it takes the whole press, so nothing behind it is held or dragged.
    if (ui.QuitQuestion != 0) {
        ui.OkPressed = ToolbarButton(l.OkButtonX).Contains(x, y);
        ui.CancelPressed = !ui.OkPressed && ToolbarButton(l.CancelButtonX).Contains(x, y);
        return;
    }
    if (CurrentView != ViewMode::NowPlaying) {
        if (y < l.ToolbarButtonTop) {
            PressList(x, y);
        } else {
            PressToolbar(x, y);
        }
        return;
    }
    // The order of these tests matters: the strip and the knob's band are taken out first, then
    // the middle, and what is left between BottomBarTop and VolumeKnobY belongs to the transport
    // buttons.
    if (y < kTopStripBottom) {
        if (BackButton().Contains(x, y)) {
            ui.BackPressed = true;
        } else if (ListToggleButton().Contains(x, y)) {
            ui.ListTogglePressed = true;
        }
    } else if (y > l.VolumeKnobY) {
        ui.VolumeDragging = VolumeKnob().Contains(x, y);
    } else if (y <= l.BottomBarTop) {
        PressNowPlayingMiddle(x, y);
    } else if (PlayButton().Contains(x, y)) {
        ui.PlayPressed = true;
    } else if (NextButton().Contains(x, y)) {
        ui.NextPressed = true;
    } else if (PreviousButton().Contains(x, y)) {
        ui.PreviousPressed = true;
    }
}

// Sets the press point and time that IsTap compares with. It also resets PressStoppedList, so
// callers that caught a moving list must set the flag after this call.
void TouchGestures::StartDrag(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    ui.Dragging = true;
    ui.PressStoppedList = false;
    ui.LastX = x;
    ui.LastY = y;
    ui.LastMoveTime = actions_.Now();
    ui.PressTime = ui.LastMoveTime;
    ui.PressX = x;
    ui.PressY = y;
}

void TouchGestures::PressList(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    const int32_t w = ScreenMetrics.LayoutWidth;
    if (!Rect{0, kStatusLineHeight, w, ScreenMetrics.LayoutHeight - kTopStripBottom}.Contains(x, y)) {
        return;
    }
    // A press on a list that moves only stops it, as a finger catches a spinning wheel; on a list at
    // rest (or all but at rest) it holds the row under the finger.
    const bool caught = ListSpeed() > kFlingMinimumSpeed;
    StartDrag(x, y);
    ui.FlingDistance = 0.0; // a new press stops any running motion
    ui.FlingTime = 0;
    ui.PressStoppedList = caught;
    if (caught) {
        return;
    }
    if (CurrentView == ViewMode::FileList) {
        const int32_t row = FileRowAt(y);
        if (row >= 0 && row < FileCount()) {
            ui.FileRowPressed = true;
            ui.FileRowHighlight = FileRowHighlightAt(y);
        }
        return;
    }
    const int32_t row = FolderRowAt(y);
    // A press on the row's button zone holds no row, but the drag has started, so a tap there
    // still reaches OpenAlbumRow with its x.
    if (row >= 0 && row < FolderCount() && x < w - kRowButtonZone) {
        ui.FolderRowPressed = true;
        ui.FolderRowHighlight = FolderRowHighlightAt(y);
    }
}

void TouchGestures::PressToolbar(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    const ScreenLayoutRecord& l = ScreenLayout;
    // Each test excludes the ones before it, so at most one button is held; the centre one also
    // needs something loaded.
    ui.LeftButtonPressed = ToolbarButton(l.LeftButtonX).Contains(x, y);
    ui.RightButtonPressed = !ui.LeftButtonPressed && ToolbarButton(l.RightButtonX).Contains(x, y);
    ui.CentreButtonPressed = !ui.LeftButtonPressed && !ui.RightButtonPressed && SomethingLoaded() &&
                             ToolbarButton(l.CentreButtonX).Contains(x, y);
}

void TouchGestures::PressNowPlayingMiddle(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    // The toggles return before StartDrag, so a finger that lands on one neither swipes the album
    // nor counts as a tap on the overlay.
    if (ui.InfoOverlayShown && !ui.TrackListShown) {
        if (RepeatToggle().Contains(x, y)) {
            ui.RepeatPressed = true;
            return;
        }
        if (ShuffleToggle().Contains(x, y)) {
            ui.ShufflePressed = true;
            return;
        }
    }
    const Rect middle{0, kTopStripBottom, ScreenMetrics.LayoutWidth,
                      ScreenMetrics.LayoutHeight - kTopStripBottom};
    if (!middle.Contains(x, y)) {
        return;
    }
    // Read before HaltListMotion, which ends the motion being measured.
    const bool caught = ui.TrackListShown && ListSpeed() > kFlingMinimumSpeed;
    StartDrag(x, y);
    HaltListMotion();
    ui.PressStoppedList = caught;
    if (!ui.TrackListShown || caught) {
        return;
    }
    const int32_t row = TrackRowAt(y);
    if (row >= 0 && row < AlbumTrackCount()) {
        ui.TrackRowPressed = true;
        ui.TrackRowHighlight = TrackRowHighlightOf(row);
    }
}

void TouchGestures::OnMove(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    ui.TouchX = x;
    ui.TouchY = y;
    // A finger that strays up to VolumeKnobY or above no longer moves the knob, though it stays
    // held and follows again on the way back.
    if (ui.VolumeDragging && y > ScreenLayout.VolumeKnobY) {
        DragVolumeKnob(x);
        return;
    }
    if (!ui.Dragging) {
        return;
    }
    const uint32_t now = actions_.Now();
    // Unsigned, so the difference stays right when the tick counter wraps around.
    ui.MoveInterval = now - ui.LastMoveTime;
    // Last minus current: moving up or left is positive. From y 200 to 188 in 16 ms gives dy 12
    // and a speed of 12 * 1000 / 16 = 750 units per second.
    const double dy = static_cast<double>(ui.LastY) - y;
    const double dx = static_cast<double>(ui.LastX) - x;
    ui.PreviousSpeedY = ui.SpeedY;
    ui.PreviousSpeedX = ui.SpeedX;
    // Two moves within one tick have no measurable speed; 0 avoids a division by zero.
    if (ui.MoveInterval != 0) {
        ui.SpeedY = std::fabs(dy * kMsPerSecond / ui.MoveInterval);
        ui.SpeedX = std::fabs(dx * kMsPerSecond / ui.MoveInterval);
    } else {
        ui.SpeedY = 0.0;
        ui.SpeedX = 0.0;
    }
    // Signed sums, so moving back takes away from the distance already covered.
    ui.FlingDistance += dy;
    ui.FlingTime += ui.MoveInterval;
    ui.SwipeDistance += dx;
    ui.SwipeTime += ui.MoveInterval;
    ui.LastMoveTime = now;

    // The list follows the finger one to one.
    const auto delta = static_cast<int32_t>(dy);
    if (CurrentView != ViewMode::NowPlaying) {
        ScrollList(delta);
    } else if (ui.TrackListShown) {
        ScrollTrackList(delta);
    }
    // Updated before a swipe can end the move, so the next move measures from here.
    ui.LastY = y;
    ui.LastX = x;
    if (CurrentView == ViewMode::NowPlaying && !FollowSwipe()) {
        return;
    }
    FollowHeldRow(x, y);
}

void TouchGestures::DragVolumeKnob(int32_t x) {
    const int32_t width = Skin.VolumeBarOn.Width;
    if (width <= 0) {
        return; // no bar to measure the knob against
    }
    // Beyond either end of the bar the volume stays at 0 or 255. A finger 50 along a width of 200
    // gives 50 * 255 / 200 = 63, rounded down.
    const int64_t along = std::clamp<int64_t>(int64_t{x} - ScreenLayout.VolumeBarX, 0, width);
    actions_.SetMusicVolume(static_cast<uint32_t>(along * 255 / width));
}

bool TouchGestures::FollowSwipe() {
    // A finger moving left (the content following it) skips forward.
    const double swipe = UiState.SwipeDistance;
    // The distance must exceed 90 units; exactly 90 changes nothing.
    if (swipe < -kAlbumSwipe) {
        actions_.PreviousAlbum();
    } else if (swipe > kAlbumSwipe) {
        actions_.NextAlbum();
    } else {
        return true;
    }
    HaltListMotion(); // the next album needs another full swipe
    return false;
}

void TouchGestures::FollowHeldRow(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    // Once the finger strays too far the row's flag drops, and since the branches below need that
    // flag, coming back does not light the row again.
    const bool near = NearPress(x, y);
    if (ui.FileRowPressed) {
        ui.FileRowPressed = near;
        if (near) {
            ui.FileRowHighlight = FileRowHighlightAt(y);
        }
    } else if (ui.FolderRowPressed) {
        ui.FolderRowPressed = near;
        if (near) {
            ui.FolderRowHighlight = FolderRowHighlightAt(y);
        }
    } else if (ui.TrackRowPressed) {
        const int32_t row = TrackRowAt(y);
        ui.TrackRowPressed = near && row >= 0;
        if (ui.TrackRowPressed) {
            ui.TrackRowHighlight = TrackRowHighlightOf(row);
        }
    }
}

void TouchGestures::OnRelease(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    actions_.UserActivity();
    if (ui.Dragging) {
        // The release is the gesture's last finger event: a pause before it leaves no momentum.
        ui.MoveInterval = actions_.Now() - ui.LastMoveTime;
    }
    // The three calls keep this order: the tap handlers read Dragging and the held flags, which
    // LetGoOfControls clears.
    ReleaseListMotion();
    HandleTap(x, y);
    LetGoOfControls();
}

bool TouchGestures::IsTap(int32_t x, int32_t y) {
    // Only a press that started this gesture's drag has a press point to compare with, and a press
    // that stopped a moving list was no tap.
    const UiStateRecord& ui = UiState;
    // Pressed at (100, 100) at 1000 ms, a release at (109, 95) is a tap at 1061 ms but not at
    // 1060.
    return ui.Dragging && !ui.PressStoppedList && NearPress(x, y) &&
           actions_.Now() - ui.PressTime > kShortestTapMs;
}

void TouchGestures::HandleTap(int32_t x, int32_t y) {
    // The release point and the current screen choose the handler, which then looks for its own
    // press: a finger that slid from one control to another triggers neither.
    if (UiState.QuitQuestion != 0) {
        TapQuitQuestion(x, y);
    } else if (CurrentView == ViewMode::NowPlaying) {
        if (y < kTopStripBottom) {
            TapNowPlayingTop(x, y);
        } else {
            TapNowPlayingMiddle(x, y);
        }
    } else if (y >= ScreenLayout.ToolbarButtonTop) {
        TapToolbar(x, y);
    } else {
        TapList(x, y);
    }
}

void TouchGestures::TapQuitQuestion(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    if (ui.OkPressed) {
        ui.OkPressed = false;
        if (ToolbarButton(ScreenLayout.OkButtonX).Contains(x, y)) {
            // OK confirms only while the value is QuitQuestionShown; for another non-zero value it
            // just closes the question.
            if (ui.QuitQuestion == QuitQuestionShown) {
                actions_.QuitQuestionOk();
            } else {
                ui.QuitQuestion = 0;
            }
        }
    }
    if (ui.CancelPressed) {
        ui.CancelPressed = false;
        if (ToolbarButton(ScreenLayout.CancelButtonX).Contains(x, y)) {
            actions_.QuitQuestionCancel();
        }
    }
}

void TouchGestures::TapNowPlayingMiddle(int32_t x, int32_t y) {
    UiStateRecord& ui = UiState;
    if (y > ScreenLayout.BottomBarTop) {
        // The button held decides, not the one under the finger: holding play and letting go on
        // next does nothing.
        if (ui.PlayPressed) {
            if (PlayButton().Contains(x, y)) {
                actions_.TogglePause();
            }
        } else if (ui.NextPressed) {
            if (NextButton().Contains(x, y)) {
                actions_.NextTrack();
            }
        } else if (ui.PreviousPressed && PreviousButton().Contains(x, y)) {
            actions_.PreviousTrack();
        }
        return;
    }
    if (ui.InfoOverlayShown && !ui.TrackListShown && (ui.RepeatPressed || ui.ShufflePressed)) {
        if (ui.RepeatPressed) {
            if (RepeatToggle().Contains(x, y)) {
                actions_.ToggleRepeatAlbum();
            }
        } else if (ShuffleToggle().Contains(x, y)) {
            actions_.ToggleShuffle();
        }
        return;
    }
    if (!ui.Dragging || !NearPress(x, y)) {
        return;
    }
    if (ui.TrackRowPressed) {
        // The row under the release is selected, which may be a neighbour of the one pressed, so
        // its range is checked and its highlight set again.
        const int32_t row = TrackRowAt(y);
        if (IsTap(x, y) && row >= 0 && row < AlbumTrackCount()) {
            ui.TrackRowHighlight = TrackRowHighlightOf(row);
            actions_.SelectAlbumTrack(row);
        }
    } else if (!ui.TrackListShown && IsTap(x, y)) {
        // With the track list hidden, a tap in the middle shows or hides the overlay that carries
        // the repeat and shuffle toggles.
        ui.InfoOverlayShown = !ui.InfoOverlayShown;
    }
}

void TouchGestures::TapNowPlayingTop(int32_t x, int32_t y) {
    const UiStateRecord& ui = UiState;
    if (ui.BackPressed) {
        if (BackButton().Contains(x, y)) {
            actions_.NowPlayingBack();
        }
    } else if (ui.ListTogglePressed && ListToggleButton().Contains(x, y)) {
        actions_.ToggleTrackList();
    }
}

void TouchGestures::TapToolbar(int32_t x, int32_t y) {
    const UiStateRecord& ui = UiState;
    const ScreenLayoutRecord& l = ScreenLayout;
    if (ui.LeftButtonPressed && ToolbarButton(l.LeftButtonX).Contains(x, y)) {
        actions_.ToolbarBack();
    } else if (ui.CentreButtonPressed && ToolbarButton(l.CentreButtonX).Contains(x, y)) {
        actions_.ToolbarNowPlaying();
    } else if (ui.RightButtonPressed && ToolbarButton(l.RightButtonX).Contains(x, y)) {
        actions_.ToolbarQuit();
    }
}

void TouchGestures::TapList(int32_t x, int32_t y) {
    if (IsTap(x, y)) {
        if (CurrentView == ViewMode::FileList) {
            const int32_t row = FileRowAt(y);
            // The space below the last row gives a row number too, so the count is checked before
            // opening.
            if (row >= 0 && row < FileCount()) {
                UiState.FileRowHighlight = FileRowHighlightAt(y);
                actions_.OpenFileRow(row);
            }
        } else {
            const int32_t row = FolderRowAt(y);
            if (row >= 0 && row < FolderCount()) {
                actions_.OpenAlbumRow(row, x);
            }
        }
    }
    // Runs for taps and drags alike, after IsTap has read the press point.
    ForgetPress();
}

} // namespace zeplo
