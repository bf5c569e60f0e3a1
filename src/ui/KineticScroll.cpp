#include "ui/KineticScroll.h"

#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "ui/ListGeometry.h"
#include "ui/UiState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zeplo {
namespace {

// A fling step is 90 ms worth of the gesture's average speed per step, and it loses a quarter of its
// speed every step.
constexpr double kStepMs = 90.0;
constexpr double kDecay = 0.75;
// Far beyond any list, and inside int32_t, so a degenerate fling cannot overflow the offset.
constexpr double kLargestStep = 1 << 24;
// Settling at whole rows: the distance left halves every step, so half a row takes about 200 ms.
constexpr double kSettleDecay = 0.5;
// A fling whose step has fallen to this many units moves slower than a finger's fling (2 units a step
// are 44 units a second): it settles from there, rather than crawling a unit at a time first.
constexpr int32_t kSlowestFlingStep = 2;
constexpr double kMsPerSecond = 1000.0;

// One scrolling list: its offset (normal range Limit .. 0), its limit and its bounce flag, and where
// its rows lie (layout units) for the settling.
struct ListAxis {
    MotionList Id;
    int32_t& Offset;
    int32_t Limit;
    bool& Bouncing;
    const char16_t* LogFormat;
    int32_t RowsTop;
    int32_t RowUnit;
    int32_t Rows;
};

ListAxis AlbumOrFileList() {
    const int32_t s = ScreenMetrics.Scale;
    const bool files = CurrentView == ViewMode::FileList;
    return {MotionList::AlbumOrFiles,
            UiState.ScrollOffset,
            ListScrollLimit,
            UiState.ListBouncing,
            u"P=%d R=%d Cl=%d Aj=%d DY=%f TY=%d",
            files ? kFileRowsTop : kAlbumRowsTop,
            (files ? LayoutMetrics.TrackRowHeight : LayoutMetrics.AlbumRowHeight) / s,
            files ? FileCount() : FolderCount()};
}

ListAxis TrackList() {
    const int32_t s = ScreenMetrics.Scale;
    return {MotionList::Tracks,
            TrackListScrollOffset,
            TrackListScrollLimit,
            UiState.TrackBouncing,
            u"Album:P=%d R=%d Cl=%d Aj=%d DY=%f TY=%d",
            kTrackRowsTop + Skin.NowPlayingTopBar.Height / s,
            LayoutMetrics.TrackRowHeight / s,
            AlbumTrackCount()};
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

int32_t StepDistance() {
    const UiStateRecord& ui = UiState;
    const double step =
        ui.FlingTime == 0 ? 0.0 : std::trunc(ui.FlingDistance * kStepMs / static_cast<double>(ui.FlingTime));
    return static_cast<int32_t>(std::clamp(step, -kLargestStep, kLargestStep));
}

// One whole step of the fling or bounce on the list's offset.
void Kinetic(const ListAxis& list) {
    const int32_t step = StepDistance();
    if (step == 0) {
        StopFling(list);
        return;
    }
    Scroll(list, step);
    UiState.FlingDistance *= kDecay;
}

// The part of a step's distance covered after phaseMs: the speed decays within the step as it does
// from one step to the next, and the whole distance is covered at the step's end.
int32_t CoveredBy(int32_t distance, uint32_t phaseMs) {
    const double fraction =
        (1.0 - std::pow(kDecay, static_cast<double>(phaseMs) / kMotionStepMs)) / (1.0 - kDecay);
    return static_cast<int32_t>(std::lround(distance * fraction));
}

// Where the fling would leave the list if it ran to its last step.
int32_t FlingEnd(const ListAxis& list) {
    UiStateRecord& ui = UiState;
    const double distance = ui.FlingDistance;
    int64_t end = list.Offset;
    for (int32_t step = StepDistance(); step != 0; step = StepDistance()) {
        end -= step;
        ui.FlingDistance *= kDecay;
    }
    ui.FlingDistance = distance;
    return static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

// Where a list coming to rest near offset belongs: at whole rows as they stand at the list's top,
// and not so far down that its last row ends above the bottom bar.
int32_t RestingOffset(const ListAxis& list, int32_t offset) {
    if (list.Limit == 0 || list.RowUnit <= 0) {
        return list.Offset;
    }
    const int64_t unit = list.RowUnit;
    const int64_t rows = std::llround(-static_cast<double>(offset) / static_cast<double>(unit));
    const int64_t lastRowAtBottom =
        int64_t{ScreenLayout.BottomBarTop} - list.RowsTop - int64_t{list.Rows} * unit;
    return static_cast<int32_t>(std::clamp<int64_t>(std::max(-rows * unit, lastRowAtBottom), INT32_MIN, 0));
}

void StartSettling(const ListAxis& list, int32_t near) {
    UiState.Settling = SettlingRecord{list.Id, true, list.Offset, RestingOffset(list, near), list.Offset, 0};
}

void AdvanceSettling(const ListAxis& list, uint32_t elapsedMs) {
    SettlingRecord& settle = UiState.Settling;
    if (!settle.Running) {
        StartSettling(list, list.Offset);
    }
    settle.ElapsedMs += elapsedMs;
    const double left = static_cast<double>(settle.From - settle.Target) *
                        std::pow(kSettleDecay, static_cast<double>(settle.ElapsedMs) / kMotionStepMs);
    const auto shown = static_cast<int32_t>(std::lround(left));
    list.Offset = settle.Target + shown;
    settle.Shown = list.Offset;
    if (shown == 0) {
        settle = {};
        list.Bouncing = false; // the resting place is inside the list's range
    }
}

void Advance(const ListAxis& list, uint32_t elapsedMs) {
    UiStateRecord& ui = UiState;
    MotionStepRecord& step = ui.MotionStep;
    SettlingRecord& settle = ui.Settling;
    if (ui.Dragging) {
        step = {}; // the finger holds the list where it shows it
        settle = {};
        return;
    }
    // Whatever else moved the list or changed its fling (a key, a press, another list) ends what was
    // being shown; the list goes on from where it is, and a list a key has moved stays there.
    if (step.List != MotionList::None &&
        (step.List != list.Id || list.Offset != step.Shown || ui.FlingDistance != step.FlingAfter)) {
        step = {};
    }
    if (settle.List != MotionList::None &&
        (settle.List != list.Id || ui.FlingDistance != 0.0 || ui.KeyScrolling ||
         (settle.Running && list.Offset != settle.Shown))) {
        settle = {};
    }
    // The settling starts with the frame after the one the motion ended in.
    const bool resting = step.List == MotionList::None && ui.FlingDistance == 0.0;
    uint32_t left = elapsedMs;
    while (left > 0) {
        if (step.List == MotionList::None) {
            if (ui.FlingDistance == 0.0) {
                break;
            }
            if (!list.Bouncing && std::abs(StepDistance()) <= kSlowestFlingStep) {
                // Towards the row nearest to where the fling's last steps would have ended; a bounce
                // goes on to the end it comes back to.
                StartSettling(list, FlingEnd(list));
                StopFling(list);
                AdvanceSettling(list, left);
                break;
            }
            const int32_t from = list.Offset;
            Kinetic(list);
            if (ui.FlingDistance == 0.0) {
                settle = SettlingRecord{list.Id};
            }
            if (ui.FlingDistance == 0.0 && list.Offset == from) {
                break; // a step of 0: the motion has ended
            }
            step = MotionStepRecord{list.Id, from, list.Offset, from, 0, ui.FlingDistance};
        }
        const uint32_t take = std::min(left, kMotionStepMs - step.PhaseMs);
        step.PhaseMs += take;
        left -= take;
        list.Offset = step.From + CoveredBy(step.To - step.From, step.PhaseMs);
        step.Shown = list.Offset;
        if (step.PhaseMs == kMotionStepMs) {
            step = {};
        }
    }
    if (resting && settle.List == list.Id) {
        AdvanceSettling(list, elapsedMs);
    }
}

bool FingerWasFlinging(double speed, double previousSpeed) {
    return (speed >= kFlingMinimumSpeed || previousSpeed >= kFlingMinimumSpeed) &&
           UiState.MoveInterval <= kFlingLongestPauseMs;
}

void Release(const ListAxis& list) {
    UiStateRecord& ui = UiState;
    ui.Settling = SettlingRecord{list.Id}; // once the motion this release leaves has ended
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

// The list the screen shown scrolls, if any.
const ListAxis* ShownList(std::optional<ListAxis>& holder) {
    if (CurrentView != ViewMode::NowPlaying) {
        holder.emplace(AlbumOrFileList());
    } else if (UiState.TrackListShown) {
        holder.emplace(TrackList());
    }
    return holder ? &*holder : nullptr;
}

} // namespace

void ScrollList(int32_t delta) {
    Scroll(AlbumOrFileList(), delta);
}

void ScrollTrackList(int32_t delta) {
    Scroll(TrackList(), delta);
}

void KineticStep(uint32_t elapsedMs) {
    std::optional<ListAxis> holder;
    if (const ListAxis* list = ShownList(holder)) {
        Advance(*list, elapsedMs);
    } else if (!UiState.Dragging) {
        HaltListMotion(); // the cover view has no list; a swipe ends with its gesture
    }
}

bool ListInMotion() {
    std::optional<ListAxis> holder;
    const ListAxis* list = ShownList(holder);
    if (list == nullptr || UiState.Dragging) {
        return false;
    }
    return UiState.FlingDistance != 0.0 || UiState.MotionStep.List == list->Id ||
           UiState.Settling.List == list->Id;
}

double ListSpeed() {
    if (!ListInMotion()) {
        return 0.0;
    }
    const MotionStepRecord& step = UiState.MotionStep;
    if (step.List != MotionList::None) {
        return std::abs(step.To - step.From) * kMsPerSecond / kMotionStepMs;
    }
    if (UiState.FlingDistance != 0.0) {
        return std::abs(StepDistance()) * kMsPerSecond / kMotionStepMs;
    }
    // Settling: the distance left shrinks by half a step, so it moves at left x ln 2 per step.
    const SettlingRecord& settle = UiState.Settling;
    const double left = settle.Running ? settle.Shown - settle.Target : 0.0;
    return std::abs(left) * std::log(2.0) * kMsPerSecond / kMotionStepMs;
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
