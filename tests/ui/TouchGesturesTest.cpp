#include "ui/TouchGestures.h"

#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "support/ProgramRecords.h"
#include "ui/KineticScroll.h"
#include "ui/UiState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeplo {
namespace {

class RecordingActions final : public TouchActions {
public:
    uint32_t Clock = 1000;
    std::vector<std::string> Calls;

    uint32_t Now() override { return Clock; }
    void UserActivity() override {}
    void OpenFileRow(int32_t row) override { Record("OpenFileRow", row); }
    void OpenAlbumRow(int32_t row, int32_t tapX) override {
        Record("OpenAlbumRow", row);
        Calls.back() += " at " + std::to_string(tapX);
    }
    void ToolbarBack() override { Record("ToolbarBack"); }
    void ToolbarNowPlaying() override { Record("ToolbarNowPlaying"); }
    void ToolbarQuit() override { Record("ToolbarQuit"); }
    void QuitQuestionOk() override { Record("QuitQuestionOk"); }
    void QuitQuestionCancel() override { Record("QuitQuestionCancel"); }
    void NowPlayingBack() override { Record("NowPlayingBack"); }
    void ToggleTrackList() override { Record("ToggleTrackList"); }
    void TogglePause() override { Record("TogglePause"); }
    void NextTrack() override { Record("NextTrack"); }
    void PreviousTrack() override { Record("PreviousTrack"); }
    void NextAlbum() override { Record("NextAlbum"); }
    void PreviousAlbum() override { Record("PreviousAlbum"); }
    void SelectAlbumTrack(int32_t row) override { Record("SelectAlbumTrack", row); }
    void SetMusicVolume(uint32_t volume) override { Record("Volume", static_cast<int32_t>(volume)); }
    void ToggleRepeatAlbum() override { Record("ToggleRepeatAlbum"); }
    void ToggleShuffle() override { Record("ToggleShuffle"); }

private:
    void Record(const char* name) { Calls.emplace_back(name); }
    void Record(const char* name, int32_t value) {
        Calls.push_back(std::string(name) + " " + std::to_string(value));
    }
};

void SetSize(Surface& surface, int32_t width, int32_t height) {
    surface.Width = width;
    surface.Height = height;
}

// A 240 x 320 screen at single resolution, laid out as the layout rules place a skin with 30-unit
// toolbar buttons, 40-pixel round buttons, a 100-unit volume bar and a 43-pixel top bar.
class TouchGesturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramRecords();
        ScreenMetrics.ScreenWidth = 240;
        ScreenMetrics.ScreenHeight = 320;
        ScreenMetrics.FrameWidth = 240;
        ScreenMetrics.FrameHeight = 320;
        ScreenMetrics.LayoutWidth = 240;
        ScreenMetrics.LayoutHeight = 320;
        SizeSkin(40, 100, 12, 43, 30);
        ScreenLayout.ButtonWidth = 30;
        ScreenLayout.ButtonHeight = 40;
        ScreenLayout.BottomBarTop = 270;
        ScreenLayout.ToolbarButtonTop = 276;
        ScreenLayout.LeftButtonX = 10;
        ScreenLayout.CentreButtonX = 105;
        ScreenLayout.RightButtonX = 200;
        ScreenLayout.OkButtonX = 30;
        ScreenLayout.CancelButtonX = 180;
        ScreenLayout.PlayButtonX = 100;
        ScreenLayout.ForwardButtonX = 140;
        ScreenLayout.BackwardButtonX = 60;
        ScreenLayout.TransportTop = 270;
        ScreenLayout.VolumeBarX = 70;
        ScreenLayout.VolumeBarY = 308;
        ScreenLayout.VolumeKnobY = 305;
        ScreenLayout.RepeatFrameWidth = 40;
        UiState.VolumeKnobX = 70 + 50 - 6; // volume about half
        FileEntries.assign(100, u"/m/t.mp3");
        FolderEntries.assign(5, u"/m");
        ListScrollLimit = -2500;
        TrackListScrollLimit = -500;
        AlbumTracks.assign(20, u"/m/t.mp3");
        TrackLoaded = 1;
    }

    void TearDown() override { SizeSkin(0, 0, 0, 0, 0); }

    // Only the sizes of the pictures count for touches.
    static void SizeSkin(int32_t button, int32_t bar, int32_t knob, int32_t topBar, int32_t rowButton) {
        SetSize(Skin.Play, button, button);
        SetSize(Skin.Forward, button, button);
        SetSize(Skin.Backward, button, button);
        SetSize(Skin.VolumeBarOn, bar, bar / 16);
        SetSize(Skin.VolumeKnob, knob, knob);
        SetSize(Skin.NowPlayingTopBar, 2 * ScreenMetrics.ScreenWidth, topBar);
        SetSize(Skin.RowButton, rowButton, rowButton);
    }

    void Press(int32_t x, int32_t y) { touch.OnPress(x, y); }
    void Move(int32_t x, int32_t y, uint32_t afterMs = 20) {
        actions.Clock += afterMs;
        touch.OnMove(x, y);
    }
    void Release(int32_t x, int32_t y, uint32_t afterMs = 20) {
        actions.Clock += afterMs;
        touch.OnRelease(x, y);
    }
    void Tap(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y, 100);
    }
    // The offsets of the frames until the motion rests (at most 100 frames).
    std::vector<int32_t> Steps(const int32_t& offset) {
        std::vector<int32_t> steps;
        for (int frame = 0; frame < 100 && UiState.FlingDistance != 0.0; ++frame) {
            const int32_t before = offset;
            KineticStep();
            if (offset != before) {
                steps.push_back(before - offset);
            }
        }
        return steps;
    }

    // Frames until the list rests (at most 100); how many it took.
    int Settle(uint32_t frameMs = kMotionStepMs) {
        int frames = 0;
        for (; frames < 100 && ListInMotion(); ++frames) {
            KineticStep(frameMs);
        }
        return frames;
    }
    // A fling of the list of 100 files upwards, the finger 600 units per second at the release.
    void Fling() {
        Press(100, 240);
        for (int i = 1; i <= 4; ++i) {
            Move(100, 240 - 12 * i);
        }
        Release(100, 192);
    }

    RecordingActions actions;
    TouchGestures touch{actions};
};

TEST_F(TouchGesturesTest, ADragMovesTheListByTheFingersDistance) {
    UiState.ScrollOffset = -300;
    Press(100, 200);
    Move(100, 170);
    Move(102, 120);
    EXPECT_EQ(UiState.ScrollOffset, -380);
    Move(102, 240);
    EXPECT_EQ(UiState.ScrollOffset, -260);

    CurrentView = ViewMode::NowPlaying;
    UiState = UiStateRecord{};
    UiState.TrackListShown = true;
    TrackListScrollOffset = -100;
    Press(100, 200);
    Move(100, 150);
    EXPECT_EQ(TrackListScrollOffset, -150);
    EXPECT_EQ(UiState.ScrollOffset, 0) << "only the track list moves on the now-playing screen";
}

// Slower than a finger's fling (a step of 2 units), it settles at the whole row nearest to where its
// last steps of 2, 1 and 1 would have taken it (-1152).
TEST_F(TouchGesturesTest, AFlingLosesAQuarterOfItsSpeedEachStepAndSettlesAtAWholeRow) {
    UiState.ScrollOffset = -1000;
    UiState.FlingTime = 90;
    UiState.FlingDistance = 40.0; // a first step of 40 units
    EXPECT_EQ(Steps(UiState.ScrollOffset), (std::vector<int32_t>{40, 30, 22, 16, 12, 9, 7, 5, 4, 3}));
    EXPECT_EQ(UiState.FlingTime, 0u);
    Settle();
    EXPECT_EQ(UiState.ScrollOffset, -1148);
}

TEST_F(TouchGesturesTest, AFlingPastAnEndTurnsBackAndRestsExactlyAtTheEnd) {
    const struct {
        const char* name;
        int32_t start;
        double distance; // positive: towards the list's end
        int32_t rest;
    } cases[] = {
        {"past the top", -30, -80.0, 0},
        {"past the bottom", -2480, 80.0, -2500},
        {"past the top, just", -5, -40.0, 0},
    };
    for (const auto& c : cases) {
        UiState = UiStateRecord{};
        UiState.ScrollOffset = c.start;
        UiState.FlingTime = 90;
        UiState.FlingDistance = c.distance;
        Steps(UiState.ScrollOffset);
        EXPECT_EQ(UiState.ScrollOffset, c.rest) << c.name;
        EXPECT_FALSE(UiState.ListBouncing) << c.name;
    }

    // A fling running down while a key pushes the list past its top: it comes back to the top, not
    // to the far end.
    UiState = UiStateRecord{};
    UiState.ScrollOffset = -20;
    UiState.FlingTime = 90;
    UiState.FlingDistance = 40.0;
    ScrollList(-34);
    ScrollList(-34);
    ASSERT_GT(UiState.ScrollOffset, 0);
    Steps(UiState.ScrollOffset);
    EXPECT_EQ(UiState.ScrollOffset, 0);
}

TEST_F(TouchGesturesTest, AListPulledOutBouncesBackToItsEnd) {
    // 100 units below the top on a 320-pixel frame: 100 x 90 / 220 = 40, then 30, 23 and the step
    // of 17 that crosses the top and is cut to it.
    UiState.ScrollOffset = 0;
    Press(100, 100);
    Move(100, 150, 200);
    Move(100, 200, 200);
    EXPECT_TRUE(UiState.ListBouncing);
    Release(100, 200, 200);
    EXPECT_EQ(UiState.FlingTime, 220u);
    EXPECT_EQ(Steps(UiState.ScrollOffset), (std::vector<int32_t>{40, 30, 23, 7}));
    EXPECT_EQ(UiState.ScrollOffset, 0);

    // Pulled up past the bottom, the same way back down.
    UiState.ScrollOffset = ListScrollLimit;
    Press(100, 200);
    Move(100, 140, 200);
    Release(100, 140, 200);
    Steps(UiState.ScrollOffset);
    EXPECT_EQ(UiState.ScrollOffset, ListScrollLimit);

    // 3 units out computes a first step of 0; where it stayed out, it now settles back to its top.
    UiState.ScrollOffset = 0;
    Press(100, 100);
    Move(100, 103, 200);
    Release(100, 103, 200);
    Settle();
    EXPECT_EQ(UiState.ScrollOffset, 0);

    // Pulled out by more than a frame's height (in several pulls), it still comes back.
    UiState.ScrollOffset = 300;
    Press(100, 20);
    Move(100, 260, 200);
    Release(100, 260, 200);
    Steps(UiState.ScrollOffset);
    EXPECT_EQ(UiState.ScrollOffset, 0);
}

TEST_F(TouchGesturesTest, AKeyScrollPastTheEndStaysThereUntilTheNextTouch) {
    UiState.ScrollOffset = ListScrollLimit;
    UiState.KeyScrolling = true;
    ScrollList(34); // the down key at the lowest offset
    for (int frame = 0; frame < 10; ++frame) {
        KineticStep();
    }
    EXPECT_EQ(UiState.ScrollOffset, ListScrollLimit - 34);
    EXPECT_TRUE(UiState.ListBouncing);
    UiState.KeyScrolling = false;
    Press(100, 150);
    Release(100, 150, 200);
    Steps(UiState.ScrollOffset);
    EXPECT_EQ(UiState.ScrollOffset, ListScrollLimit);

    ListScrollLimit = 0; // a list that fits on the screen never moves
    UiState.ScrollOffset = 0;
    ScrollList(34);
    Press(100, 150);
    Move(100, 100);
    EXPECT_EQ(UiState.ScrollOffset, 0);
}

TEST_F(TouchGesturesTest, OnlyAFastFingerStillMovingAtTheReleaseLeavesMomentum) {
    const struct {
        const char* name;
        int32_t travel;      // per move, upwards
        uint32_t intervalMs; // between moves
        uint32_t pauseMs;    // before lifting
        bool flings;
    } cases[] = {
        {"fast", 20, 20, 20, true}, // 1000 units per second
        {"slow", 1, 20, 20, false}, // 50 units per second
        {"fast, then a pause", 20, 20, 151, false},
        {"fast, paused just enough", 20, 20, 150, true},
    };
    for (const auto& c : cases) {
        UiState = UiStateRecord{};
        UiState.ScrollOffset = -1000;
        Press(100, 200);
        for (int i = 1; i <= 4; ++i) {
            Move(100, 200 - i * c.travel, c.intervalMs);
        }
        Release(100, 200 - 4 * c.travel, c.pauseMs);
        EXPECT_EQ(UiState.FlingDistance != 0.0, c.flings) << c.name;
        const int32_t lifted = UiState.ScrollOffset;
        KineticStep();
        // Without momentum the list only settles at whole rows: less than half a row.
        EXPECT_EQ(lifted - UiState.ScrollOffset > 14, c.flings) << c.name;
    }
}

TEST_F(TouchGesturesTest, ATapNeedsMoreThan60MsAndLessThan10UnitsOfTravel) {
    // Row 2 of the file list lies at y 50 + 2 x 28 and below.
    const struct {
        uint32_t heldMs;
        int32_t travel;
        bool taps;
    } cases[] = {
        {60, 0, false}, {61, 0, true}, {10, 0, false}, {200, 9, true}, {200, 10, false}, {200, -9, true},
    };
    for (const auto& c : cases) {
        actions.Calls.clear();
        UiState = UiStateRecord{};
        Press(100, 120);
        Release(100 + c.travel, 120, c.heldMs);
        EXPECT_EQ(actions.Calls,
                  c.taps ? std::vector<std::string>{"OpenFileRow 2"} : std::vector<std::string>{})
            << c.heldMs << " ms, " << c.travel << " units";
        EXPECT_FALSE(UiState.FileRowPressed);
    }
}

TEST_F(TouchGesturesTest, AHeldRowIsLetGoOnceTheFingerTravels10Units) {
    Press(100, 120);
    ASSERT_TRUE(UiState.FileRowPressed);
    EXPECT_EQ(UiState.FileRowHighlight.Top, 104) << "row (120 - 20) / 28 = 3 of the picture, from y 20";
    Move(100, 112);
    EXPECT_TRUE(UiState.FileRowPressed) << "8 units";
    EXPECT_EQ(UiState.FileRowHighlight.Top, 104 - 8) << "the highlight follows the scrolled list";
    Move(100, 110);
    EXPECT_FALSE(UiState.FileRowPressed) << "10 units";
    Move(100, 115);
    EXPECT_FALSE(UiState.FileRowPressed) << "let go for the rest of the gesture";
    Release(100, 108, 100);
    EXPECT_TRUE(actions.Calls.empty());
}

TEST_F(TouchGesturesTest, AlbumRowsOpenByTheirRowAndTellTheRowButtonApart) {
    CurrentView = ViewMode::AlbumList;
    Tap(100, 30);          // (30 - 25) / 28: the folder itself
    Tap(100, 100);         // (100 - 25) / 28 = 2
    Tap(220, 100);         // on the row button: not held, but opened with its x
    Tap(100, 25 + 5 * 28); // past the last folder
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"OpenAlbumRow 0 at 100", "OpenAlbumRow 2 at 100",
                                                       "OpenAlbumRow 2 at 220"}));
    Press(220, 100);
    EXPECT_FALSE(UiState.FolderRowPressed);
    Press(100, 100);
    EXPECT_TRUE(UiState.FolderRowPressed);
}

TEST_F(TouchGesturesTest, ALeftwardSwipeOfMoreThan90UnitsGoesToTheNextAlbum) {
    CurrentView = ViewMode::NowPlaying;
    Press(200, 150);
    Move(150, 152);
    Move(110, 150); // 90 units: not yet
    EXPECT_TRUE(actions.Calls.empty());
    Move(109, 150);
    EXPECT_EQ(actions.Calls, std::vector<std::string>{"NextAlbum"}) << "while the finger is still down";
    Move(20, 150);
    EXPECT_EQ(actions.Calls.size(), 1u) << "another album needs another 90 units";
    Move(18, 150);
    Release(18, 150);
    Press(20, 150);
    Move(111, 150);
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"NextAlbum", "NextAlbum", "PreviousAlbum"}));
    EXPECT_EQ(UiState.SwipeDistance, 0.0);
}

TEST_F(TouchGesturesTest, TheVolumeKnobGivesZeroTo255AlongTheBar) {
    CurrentView = ViewMode::NowPlaying;
    Press(UiState.VolumeKnobX + 2, 310);
    ASSERT_TRUE(UiState.VolumeDragging);
    for (const int32_t x : {0, 69, 70, 120, 170, 171, 239, 65535}) {
        Move(x, 312);
    }
    Move(120, 300); // above the knob's line: no change
    Release(120, 300);
    EXPECT_EQ(actions.Calls,
              (std::vector<std::string>{"Volume 0", "Volume 0", "Volume 0", "Volume 127", "Volume 255",
                                        "Volume 255", "Volume 255", "Volume 255"}));
    EXPECT_FALSE(UiState.VolumeDragging);
    Move(120, 312);
    EXPECT_EQ(actions.Calls.size(), 8u) << "a move after the release";

    Press(10, 310); // beside the knob
    Move(120, 312);
    EXPECT_EQ(actions.Calls.size(), 8u);
}

TEST_F(TouchGesturesTest, ControlsActOnlyWhenReleasedInsideTheOneHeld) {
    const struct {
        ViewMode view;
        int32_t pressX, pressY, releaseX, releaseY;
        const char* call; // nullptr: nothing
    } cases[] = {
        {ViewMode::NowPlaying, 120, 290, 121, 291, "TogglePause"},
        {ViewMode::NowPlaying, 160, 290, 160, 290, "NextTrack"},
        {ViewMode::NowPlaying, 80, 290, 80, 290, "PreviousTrack"},
        {ViewMode::NowPlaying, 120, 290, 120, 200, nullptr}, // released off the button
        {ViewMode::NowPlaying, 10, 10, 20, 40, "NowPlayingBack"},
        {ViewMode::NowPlaying, 230, 10, 230, 10, "ToggleTrackList"},
        {ViewMode::NowPlaying, 10, 10, 230, 10, nullptr},
        {ViewMode::FileList, 20, 290, 20, 290, "ToolbarBack"},
        {ViewMode::AlbumList, 115, 290, 115, 290, "ToolbarNowPlaying"},
        {ViewMode::FileList, 210, 290, 210, 290, "ToolbarQuit"},
        {ViewMode::FileList, 210, 290, 20, 290, nullptr}, // slid onto another button
    };
    for (const auto& c : cases) {
        UiState = UiStateRecord{};
        actions.Calls.clear();
        CurrentView = c.view;
        Press(c.pressX, c.pressY);
        Release(c.releaseX, c.releaseY, 100);
        EXPECT_EQ(actions.Calls,
                  c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << c.pressX << "," << c.pressY << " to " << c.releaseX << "," << c.releaseY;
    }
    // The Now Playing button is not there before a track has been opened.
    TrackLoaded = 0;
    actions.Calls.clear();
    CurrentView = ViewMode::FileList;
    Tap(115, 290);
    EXPECT_TRUE(actions.Calls.empty());
}

TEST_F(TouchGesturesTest, AHeldControlNeverActsForALaterGesture) {
    CurrentView = ViewMode::NowPlaying;
    Press(10, 10); // the back button, released over the cover
    Release(10, 150, 100);
    Press(10, 150); // a new gesture, released over the back button
    Release(10, 10, 100);
    EXPECT_TRUE(actions.Calls.empty());
    EXPECT_FALSE(UiState.BackPressed);
}

TEST_F(TouchGesturesTest, TheCoverAndTheTrackListTakeTaps) {
    CurrentView = ViewMode::NowPlaying;
    Tap(120, 150);
    EXPECT_TRUE(UiState.InfoOverlayShown) << "a tap on the cover shows the overlay";
    Tap(20, 80); // the repeat toggle, 43 + 16 .. 2 x 43 + 16
    Tap(230, 80);
    Tap(120, 150);
    EXPECT_FALSE(UiState.InfoOverlayShown);
    Tap(20, 80); // without the overlay, the place of the toggle is the cover
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"ToggleRepeatAlbum", "ToggleShuffle"}));

    UiState = UiStateRecord{};
    UiState.TrackListShown = true;
    actions.Calls.clear();
    // Track rows start 43 pixels and 32 units below the list's offset: (150 - 32 - 43) / 28 = 2.
    Press(120, 150);
    EXPECT_TRUE(UiState.TrackRowPressed);
    EXPECT_EQ(UiState.TrackRowHighlight.Top, 2 * 28 + 32 + 43);
    Release(120, 150, 100);
    Tap(120, 60); // above the first row
    EXPECT_EQ(actions.Calls, std::vector<std::string>{"SelectAlbumTrack 2"});
    EXPECT_FALSE(UiState.InfoOverlayShown) << "the track list has no overlay";
}

TEST_F(TouchGesturesTest, TheQuitQuestionTakesOnlyItsTwoButtons) {
    UiState.QuitQuestion = QuitQuestionShown;
    Tap(100, 120); // a file row under the question
    Tap(40, 290);
    UiState.QuitQuestion = QuitQuestionShown;
    Tap(190, 290);
    EXPECT_EQ(actions.Calls, (std::vector<std::string>{"QuitQuestionOk", "QuitQuestionCancel"}));
}

TEST_F(TouchGesturesTest, BadInputLeavesThePlayerUsable) {
    const struct {
        ViewMode view;
        bool trackList;
    } screens[] = {{ViewMode::FileList, false},
                   {ViewMode::AlbumList, false},
                   {ViewMode::NowPlaying, false},
                   {ViewMode::NowPlaying, true}};
    // Coordinates past the 16-bit range (as a square screen scales 65535), negative, and lists
    // without rows or skins without pictures.
    const int32_t far = 65535 * 4 / 3;
    for (const auto& screen : screens) {
        CurrentView = screen.view;
        UiState = UiStateRecord{};
        UiState.TrackListShown = screen.trackList;
        Release(100, 120); // without a press
        Move(100, 130);
        Press(far, far);
        Move(-far, far);
        Move(far, -far);
        Release(far, far);
        Press(-5, -5);
        Release(-5, -5, 100);
        Press(100, 150);
        Move(100, far);
        Move(100, -far);
        Release(100, -far);
        for (int frame = 0; frame < 200; ++frame) {
            KineticStep();
        }
    }
    EXPECT_EQ(actions.Calls, std::vector<std::string>{});

    // The player stays usable: the next tap on a row opens it.
    CurrentView = ViewMode::FileList;
    UiState = UiStateRecord{};
    Tap(100, 120);
    EXPECT_EQ(actions.Calls, std::vector<std::string>{"OpenFileRow 2"});

    // A skin without a volume bar and rows of no height never divide by zero.
    actions.Calls.clear();
    SetSize(Skin.VolumeBarOn, 0, 0);
    LayoutMetrics.TrackRowHeight = 0;
    CurrentView = ViewMode::NowPlaying;
    UiState.TrackListShown = true;
    Press(UiState.VolumeKnobX, 310);
    Move(100, 312);
    Release(100, 312);
    Tap(100, 150);
    EXPECT_TRUE(actions.Calls.empty());
}

// The same fling shown at one frame a step, at 60 frames a second and at uneven frames: the list is
// where the steps put it at every step's end, and rests at the same place.
TEST_F(TouchGesturesTest, AFlingTakesTheSamePathAtAnyFrameRate) {
    const std::vector<std::vector<uint32_t>> rates = {{45}, {15}, {16, 17}, {7, 31, 2, 45}};
    std::vector<int32_t> stepEnds;
    int32_t rest = 0;
    for (const std::vector<uint32_t>& frames : rates) {
        SCOPED_TRACE(frames.size());
        UiState = UiStateRecord{};
        UiState.ScrollOffset = -1008;
        UiState.FlingTime = 90;
        UiState.FlingDistance = 40.0;
        std::vector<int32_t> ends;
        uint32_t clock = 0;
        for (size_t i = 0; i < 2000 && ListInMotion(); ++i) {
            const uint32_t frame = frames[i % frames.size()];
            const int32_t before = UiState.ScrollOffset;
            KineticStep(frame);
            EXPECT_LE(std::abs(UiState.ScrollOffset - before), 40) << "no jump beyond a step";
            clock += frame;
            if (UiState.MotionStep.List == MotionList::None && UiState.FlingDistance != 0.0 &&
                clock % kMotionStepMs == 0) {
                ends.push_back(UiState.ScrollOffset);
            }
        }
        if (frames == rates.front()) {
            stepEnds = ends;
            rest = UiState.ScrollOffset;
        } else if (frames[0] == 15) {
            EXPECT_EQ(ends, stepEnds) << "three frames a step end where one frame a step does";
        }
        EXPECT_EQ(UiState.ScrollOffset, rest);
        EXPECT_EQ(-UiState.ScrollOffset % 28, 0) << "at a whole row";
    }
    EXPECT_EQ(stepEnds.front(), -1048);
}

// A press on a list moving faster than a finger leaves momentum only stops it, as on any phone; a
// press on a list at rest, or all but at rest, is a tap as ever.
TEST_F(TouchGesturesTest, APressOnAMovingListStopsItAndStartsNothing) {
    Fling();
    ASSERT_GT(ListSpeed(), kFlingMinimumSpeed);
    KineticStep(16);
    Press(100, 120);
    EXPECT_FALSE(UiState.FileRowPressed) << "no row is held";
    Release(100, 120, 100);
    EXPECT_TRUE(actions.Calls.empty()) << "the press only caught the list";
    const int32_t caught = UiState.ScrollOffset;
    Settle(16);
    EXPECT_LE(std::abs(UiState.ScrollOffset - caught), 14) << "it stays where it was caught, at a whole row";

    Tap(100, 120);
    EXPECT_EQ(actions.Calls.size(), 1u) << "a tap on the list at rest opens its row";

    // The slow end of a fling is all but rest.
    actions.Calls.clear();
    UiState.FlingTime = 90;
    UiState.FlingDistance = 2.0; // a step of 2 units: 44 units a second
    ASSERT_LT(ListSpeed(), kFlingMinimumSpeed);
    Tap(100, 120);
    EXPECT_EQ(actions.Calls.size(), 1u);

    // The track list likewise.
    CurrentView = ViewMode::NowPlaying;
    UiState = UiStateRecord{};
    UiState.TrackListShown = true;
    TrackListScrollOffset = -200;
    UiState.FlingTime = 90;
    UiState.FlingDistance = -30.0;
    actions.Calls.clear();
    Tap(120, 150);
    EXPECT_TRUE(actions.Calls.empty());
    Tap(120, 150);
    EXPECT_EQ(actions.Calls.size(), 1u);
}

// A list that comes to rest lies at whole rows, as at its top; pushed so far that its last row is
// above the bottom bar (as far as mid-screen), it settles with its last row at the bottom.
TEST_F(TouchGesturesTest, AListComesToRestAtWholeRowsWithItsLastRowNoHigherThanTheBottom) {
    ListScrollLimit = 160 - 28 * 100; // the last row reaches mid-screen
    const int32_t lastRowAtBottom = 270 - 50 - 28 * 100;
    const struct {
        const char* name;
        int32_t lifted;
        int32_t rest;
    } cases[] = {
        {"between rows, nearer the upper", -40, -28},
        {"between rows, nearer the lower", -44, -56},
        {"at a row", -280, -280},
        {"last row in mid-screen", ListScrollLimit, lastRowAtBottom},
        {"last row a little above the bottom", lastRowAtBottom - 20, lastRowAtBottom},
    };
    for (const auto& c : cases) {
        UiState = UiStateRecord{};
        UiState.ScrollOffset = c.lifted;
        Press(100, 150);
        Release(100, 150, 200);
        const int frames = Settle();
        EXPECT_EQ(UiState.ScrollOffset, c.rest) << c.name;
        EXPECT_LE(frames, 10) << c.name << ": settling is brief";
    }

    // The track list's rows start under the top bar: 32 units and 43 pixels.
    CurrentView = ViewMode::NowPlaying;
    UiState = UiStateRecord{};
    UiState.TrackListShown = true;
    TrackListScrollOffset = -100;
    Press(120, 150);
    Release(120, 150, 200);
    Settle();
    EXPECT_EQ(TrackListScrollOffset, -112);
    TrackListScrollOffset = TrackListScrollLimit;
    Press(120, 150);
    Release(120, 150, 200);
    Settle();
    EXPECT_EQ(TrackListScrollOffset, 270 - 32 - 43 - 28 * 20);
}

} // namespace
} // namespace zeplo
