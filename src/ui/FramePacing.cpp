#include "ui/FramePacing.h"

#include "gfx/Display.h"
#include "library/AlbumTrackList.h"
#include "library/ListPicture.h"
#include "platform/thread/Tick.h"
#include "shell/AppState.h"
#include "shell/TimerIds.h"
#include "ui/KineticScroll.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenDrawing.h"
#include "ui/ScreenFades.h"
#include "ui/UiState.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zeplo {
namespace {

constexpr uint32_t kDefaultRefreshMs = 16;
// Rows the worker draws show as they come, at this pace: they do not move, so every refresh would
// be wasted.
constexpr uint32_t kRowsPollMs = 45;
// After a stall of the interface thread a list moves on by at most this much in one frame.
constexpr uint32_t kLongestListAdvanceMs = kMotionStepMs;
constexpr uint32_t kNoFrame = std::numeric_limits<uint32_t>::max();

struct Pacing {
    bool Wanted = true; // something changed since the last frame
    bool Paused = false;
    bool Continued = false;   // the last frame set the timer for the next one
    bool RowsAwaited = false; // the last frame showed rows the worker had not drawn yet
    bool Timed = false;       // LastMs holds a frame's time
    uint32_t LastMs = 0;      // when the last frame began
    uint32_t DueMs = 0;       // when the timer is next due, as this file last set it
    bool OnGrid = false;      // the timer was set for the next refresh while things moved
    uint32_t GridMs = 0;      // when that frame was due
    FrameFigures Figures;
};
Pacing State;

uint32_t RefreshMs() {
    return MainDisplay != nullptr ? MainDisplay->RefreshPeriodMs() : kDefaultRefreshMs;
}

void SetFrameTimer(uint32_t delayMs) {
    State.Continued = delayMs != kNoFrame;
    State.OnGrid = false;
    if (MainWindow == nullptr) {
        return;
    }
    if (delayMs == kNoFrame) {
        MainWindow->Queue.KillTimer(kTimerFrame);
        return;
    }
    MainWindow->Queue.SetTimer(kTimerFrame, delayMs);
    State.DueMs = TickCount() + delayMs;
}

// Whether a band of the list on screen still waits for its rows from the worker.
bool VisibleRowsAwaited() {
    if (CurrentView == ViewMode::NowPlaying) {
        return false;
    }
    ListPicture& list = CurrentListPicture();
    const int32_t top =
        std::max((ScreenMetrics.LayoutHeight - UiState.ScrollOffset) * ScreenMetrics.Scale, 0);
    const int32_t bottom = std::min(top + ScreenMetrics.ScreenHeight, list.Height()) - 1;
    if (list.Empty() || top > bottom) {
        return false;
    }
    for (int32_t y = top; y < bottom; y += ListPicture::BandHeight) {
        if (!list.RowsDrawnAt(y)) {
            return true;
        }
    }
    return !list.RowsDrawnAt(bottom);
}

bool ListMoving() {
    return ListMotion.Moving != nullptr && ListMotion.Moving();
}

void DrawFrame() {
    const auto start = std::chrono::steady_clock::now();
    RenderScreen();
    const auto spent = std::chrono::steady_clock::now() - start;
    ++State.Figures.Frames;
    State.Figures.Microseconds +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
    State.Wanted = false;
    State.RowsAwaited = VisibleRowsAwaited();
}

} // namespace

void RequestFrame() {
    State.Wanted = true;
    if (State.Paused || MainWindow == nullptr) {
        return;
    }
    // At the next refresh after the last frame: input that comes faster than the screen refreshes
    // is shown once per refresh, all of it.
    const uint32_t now = TickCount();
    const uint32_t refresh = RefreshMs();
    const uint32_t since = now - State.LastMs;
    const uint32_t delay = State.Timed && since < refresh ? refresh - since : 0;
    const bool later = static_cast<int32_t>(State.DueMs - (now + delay)) > 0;
    if (!MainWindow->Queue.TimerRunning(kTimerFrame) || later) {
        SetFrameTimer(delay);
    }
}

void RunFrame() {
    if (State.Paused || MainDisplay == nullptr) {
        SetFrameTimer(kNoFrame);
        return;
    }
    const uint32_t start = TickCount();
    const uint32_t refresh = RefreshMs();
    // A frame that follows one that asked for it moves things on by the time between them; the first
    // after a rest by one refresh.
    const uint32_t elapsed = State.Continued && State.Timed ? start - State.LastMs : refresh;
    State.LastMs = start;
    State.Timed = true;

    const int32_t listBefore = UiState.ScrollOffset;
    const int32_t tracksBefore = TrackListScrollOffset;
    if (ListMotion.KineticStep != nullptr) {
        ListMotion.KineticStep(std::min(elapsed, kLongestListAdvanceMs));
    }
    const bool faded = AdvanceFades(elapsed);
    const bool moved = UiState.ScrollOffset != listBefore || TrackListScrollOffset != tracksBefore;
    if (State.Wanted || faded || moved || State.RowsAwaited) {
        DrawFrame();
    }

    const uint32_t quiet = FadesQuietMs();
    if (ListMoving() || quiet == 0) {
        // Due a whole refresh period after this frame was due, so that a timer that fires a little
        // late does not make every later frame late too; a frame already late is drawn at once.
        const uint32_t now = TickCount();
        uint32_t due = (State.OnGrid ? State.GridMs : start) + refresh;
        if (static_cast<int32_t>(due - now) < 0) {
            due = now;
        }
        SetFrameTimer(due - now);
        State.OnGrid = true;
        State.GridMs = due;
    } else {
        SetFrameTimer(std::min(quiet, State.RowsAwaited ? kRowsPollMs : kNoFrame));
    }
}

void PauseFrames() {
    State.Paused = true;
    SetFrameTimer(kNoFrame);
}

void ResumeFrames() {
    State.Paused = false;
}

bool FramesPaused() {
    return State.Paused;
}

const FrameFigures& FrameCounters() {
    return State.Figures;
}

} // namespace zeplo
