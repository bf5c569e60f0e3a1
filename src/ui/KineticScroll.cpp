#include "ui/KineticScroll.h"

#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "ui/UiState.h"

#include <algorithm>
#include <cmath>

namespace zeplo {
namespace {

// A fling step is 90 ms worth of the gesture's average speed per 45 ms frame, and it loses a
// quarter of its speed every frame.
constexpr double kStepMs = 90.0;
constexpr double kDecay = 0.75;
// Far beyond any list, and inside int32_t, so a degenerate fling cannot overflow the offset.
constexpr double kLargestStep = 1 << 24;

// One scrolling list: its offset (normal range Limit .. 0), its limit and its bounce flag.
struct ListAxis {
    int32_t& Offset;
    int32_t Limit;
    bool& Bouncing;
    const char16_t* LogFormat;
};

ListAxis AlbumOrFileList() {
    return {UiState.ScrollOffset, ListScrollLimit, UiState.ListBouncing,
            u"P=%d R=%d Cl=%d Aj=%d DY=%f TY=%d"};
}

ListAxis TrackList() {
    return {TrackListScrollOffset, TrackListScrollLimit, UiState.TrackBouncing,
            u"Album:P=%d R=%d Cl=%d Aj=%d DY=%f TY=%d"};
}

void StopFling(const ListAxis& list) {
    UiState.FlingDistance = 0.0;
    UiState.FlingTime = 0;
    list.Bouncing = false;
}

void Scroll(const ListAxis& list, int32_t delta) {
    UiStateRecord& ui = UiState;
    if (Settings.DebugOn != 0) {
        Log(list.LogFormat, ui.Dragging ? 1 : 0, list.Bouncing ? 1 : 0, list.Offset, delta, ui.FlingDistance,
            static_cast<int32_t>(ui.FlingTime));
    }
    if (list.Limit == 0) {
        return; // the list fits on the screen
    }
    const int32_t before = list.Offset;
    list.Offset -= delta;
    if (list.Bouncing && !ui.Dragging) {
        // Coming back: the step that crosses the end puts the list at it. Only the end it comes back
        // to counts: a list pushed out past one end (by a key while a fling ran) must not be put at the
        // other one; it turns back instead.
        const bool up = ui.FlingDistance > 0.0; // towards lower offsets
        const bool down = ui.FlingDistance < 0.0;
        if (up && before >= 0 && list.Offset < 0) {
            list.Offset = 0;
            StopFling(list);
        } else if (down && before <= list.Limit && list.Offset > list.Limit) {
            list.Offset = list.Limit;
            StopFling(list);
        } else if ((down && list.Offset > 0) || (up && list.Offset < list.Limit)) {
            ui.FlingDistance = -ui.FlingDistance;
        }
        return;
    }
    if (list.Offset < list.Limit || list.Offset > 0) {
        list.Bouncing = true;
        if (!ui.Dragging) {
            ui.FlingDistance = -ui.FlingDistance; // a fling past an end turns back
        }
    } else {
        list.Bouncing = false;
    }
}

void Kinetic(const ListAxis& list) {
    UiStateRecord& ui = UiState;
    const double step =
        ui.FlingTime == 0 ? 0.0 : std::trunc(ui.FlingDistance * kStepMs / static_cast<double>(ui.FlingTime));
    if (step == 0.0) {
        StopFling(list);
        return;
    }
    Scroll(list, static_cast<int32_t>(std::clamp(step, -kLargestStep, kLargestStep)));
    ui.FlingDistance *= kDecay;
}

bool FingerWasFlinging(double speed, double previousSpeed) {
    return (speed >= kFlingMinimumSpeed || previousSpeed >= kFlingMinimumSpeed) &&
           UiState.MoveInterval <= kFlingLongestPauseMs;
}

void Release(const ListAxis& list) {
    UiStateRecord& ui = UiState;
    if (list.Bouncing) {
        // The bounce's first step is overshoot x 90 / (FrameHeight - overshoot). The divisor is kept
        // at 1 or more: a list pulled out by a frame's height or more comes straight back instead of
        // staying out with a divisor of 0 or below.
        const int32_t frame = ScreenMetrics.FrameHeight;
        if (list.Offset > 0) {
            ui.FlingDistance = list.Offset;
            ui.FlingTime = static_cast<uint32_t>(std::max<int64_t>(int64_t{frame} - list.Offset, 1));
            return;
        }
        if (list.Offset < list.Limit) {
            const int64_t overshoot = int64_t{list.Offset} - list.Limit;
            ui.FlingDistance = static_cast<double>(overshoot);
            ui.FlingTime = static_cast<uint32_t>(std::max<int64_t>(frame + overshoot, 1));
            return;
        }
        list.Bouncing = false;
    }
    if (!FingerWasFlinging(ui.SpeedY, ui.PreviousSpeedY)) {
        ui.FlingDistance = 0.0;
        ui.FlingTime = 0;
    }
}

} // namespace

void ScrollList(int32_t delta) {
    Scroll(AlbumOrFileList(), delta);
}

void ScrollTrackList(int32_t delta) {
    Scroll(TrackList(), delta);
}

void KineticStep() {
    const UiStateRecord& ui = UiState;
    if (CurrentView != ViewMode::NowPlaying) {
        if (!ui.Dragging && ui.FlingDistance != 0.0) {
            Kinetic(AlbumOrFileList());
        }
        return;
    }
    if (ui.TrackListShown && !ui.Dragging && ui.FlingDistance != 0.0) {
        Kinetic(TrackList());
    } else if (!ui.Dragging) {
        HaltListMotion();
    }
}

void HaltListMotion() {
    UiState.FlingDistance = 0.0;
    UiState.FlingTime = 0;
    UiState.SwipeDistance = 0.0;
    UiState.SwipeTime = 0;
}

void ReleaseListMotion() {
    UiStateRecord& ui = UiState;
    if (CurrentView != ViewMode::NowPlaying) {
        Release(AlbumOrFileList());
    } else if (ui.TrackListShown) {
        Release(TrackList());
    } else if (!FingerWasFlinging(ui.SpeedX, ui.PreviousSpeedX)) {
        ui.SwipeDistance = 0.0;
        ui.SwipeTime = 0;
    }
}

} // namespace zeplo
