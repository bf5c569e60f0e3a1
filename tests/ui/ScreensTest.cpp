/*
 * Drives the screens of the program against an in-memory display and checks them by reading pixels
 * back. The fixture readies the global records (metrics, skin, layout, folder list, view), a test
 * changes a few of them, has a frame composed by ComposeScreen, a slide or Screens::RenderFrame,
 * and compares regions, record values or the count of presented frames. Since state lives in
 * globals, the set-up order matters: display, metrics, skin, layout, then the lists. Expected list
 * rows are copied straight from FolderListImage, so they hold whatever the folder names look like.
 */
#include "ui/Screens.h"
#include "device/StatusValues.h"
#include "gfx/Display.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "platform/display/FileFramebuffer.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/Metrics.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "shell/TimerIds.h"
#include "shell/UiStrings.h"
#include "support/ProgramRecords.h"
#include "ui/FramePacing.h"
#include "ui/KineticScroll.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenDrawing.h"
#include "ui/ScreenFades.h"
#include "ui/SkinFixtures.h"
#include "ui/TouchInput.h"
#include "ui/UiState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zeplo {
namespace {

constexpr uint16_t kMarker = PackRgb565(0, 255, 0); // a colour nothing of the skin uses

// The real skin on a 240 x 320 frame buffer, the lists of three folders, nothing played yet.
class ScreensTest : public ::testing::Test {
protected:
    // SetScreen resets the program records, so it has to run before anything is loaded or set.
    // LayoutScreen follows the skin because it places buttons by the sizes of the loaded pictures.
    // The list picture comes last, drawn from the entries just assigned; the first entry is the
    // folder itself.
    void SetUp() override {
        ASSERT_EQ(display.Init(nullptr, 1, framebuffer.Environment()), 1);
        test::SetScreen(display, 240, 320);
        test::LoadSourceSkin();
        LayoutScreen();
        CurrentView = ViewMode::AlbumList;
        FolderEntries = {u"/music", u"/Alpha", u"/Beta"};
        RenderFolderListPicture();
    }
    // MainDisplay points at this fixture's member and would dangle once the test ends. ListMotion
    // may still hold a scroll callback that a test installed, so it goes back to its empty state.
    void TearDown() override {
        MainDisplay = nullptr;
        ListMotion = {};
    }

    // Treats the back buffer as 16-bit pixels with rows exactly Width pixels apart. There is no
    // bounds check: x and y must lie on the screen.
    uint16_t Pixel(int32_t x, int32_t y) const {
        return reinterpret_cast<const uint16_t*>(display.BackBuffer)[y * display.Width + x];
    }
    // Half-open like Region: x1 is included and x2 is not, so Row(y, 0, 240) is a full row.
    std::vector<uint16_t> Row(int32_t y, int32_t x1, int32_t x2) const {
        std::vector<uint16_t> row;
        for (int32_t x = x1; x < x2; ++x) {
            row.push_back(Pixel(x, y));
        }
        return row;
    }
    // Joins the rows from top to bottom into one vector. Two regions compare meaningfully only
    // when they have the same width and height.
    std::vector<uint16_t> Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
        std::vector<uint16_t> all;
        for (int32_t y = y1; y < y2; ++y) {
            const std::vector<uint16_t> row = Row(y, x1, x2);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    }
    std::vector<uint16_t> Screen() const { return Region(0, 0, display.Width, display.Height); }

    test::FileFramebuffer framebuffer{240, 320};
    Display display;
};

// By steps of 45 ms, whether the frames come once a step or three times (at about 60 a second).
TEST_F(ScreensTest, ToolbarStatusLineAndVersionLineFadeAndSlideStepByStep) {
    // The values expected after this many steps counted from the start, not from the previous
    // entry.
    struct Step {
        int32_t step;
        uint8_t toolbar;
        uint8_t status;
        double versionX;
    };
    // The toolbar gains 10 a step and is capped at 25, so the third step adds just 5; the status
    // line gains 5 up to 15. The version text moves left by 0.5 a step from 30: 30 - 60 * 0.5 = 0.
    // With a half width of 120 it reaches its stop at step 300, so step 400 shows that it stays
    // there.
    const Step steps[] = {{1, 10, 5, 29.5},   {2, 20, 10, 29.0},
                          {3, 25, 15, 28.5},  {60, 25, 15, 0.0},
                          {61, 25, 15, -0.5}, {400, 25, 15, -static_cast<double>(ScreenLayout.HalfWidth)}};
    // With a 45 ms step the second pass uses frames of 15 ms, three to a step. The results must be
    // equal, so time left over between frames has to be carried on and not rounded away.
    for (const uint32_t frameMs : {kMotionStepMs, kMotionStepMs / 3}) {
        UiState = UiStateRecord{};
        int32_t framesDone = 0;
        for (const Step& f : steps) {
            // framesDone runs on across the entries, so only the difference is advanced. In 15 ms
            // frames, step 1 ends after 3 frames and step 2 after 3 more.
            for (; framesDone < f.step * static_cast<int32_t>(kMotionStepMs / frameMs); ++framesDone) {
                AdvanceFades(frameMs);
            }
            SCOPED_TRACE(testing::Message() << f.step << " steps in frames of " << frameMs << " ms");
            EXPECT_EQ(UiState.ToolbarOpacity, f.toolbar);
            EXPECT_EQ(UiState.StatusLineOpacity, f.status);
            EXPECT_NEAR(UiState.VersionTextX, f.versionX, 1e-9);
        }
        EXPECT_FALSE(FadesRunning());
    }
    ComposeScreen();
    EXPECT_FALSE(FadesRunning()) << "drawing moves nothing on";
}

TEST_F(ScreensTest, TheListPictureIsDrawnAtItsScrollOffsetBelowAMarginOfOneScreen) {
    for (const int32_t offset : {0, 20, -30}) {
        SCOPED_TRACE(offset);
        UiState.ScrollOffset = offset;
        ComposeScreen();
        Surface expected;
        const int32_t y = 100; // between the status line and the toolbar
        // The picture starts with a margin of 320 rows, so screen row 100 shows picture row 100 -
        // (offset - 320): 420 at offset 0, 400 at 20 and 450 at -30. The last two cases cover a
        // list pulled past its top and one scrolled down.
        ASSERT_EQ(FolderListImage.CopyTo(expected, 240, 1, 0, y - (offset - 320)), 1);
        EXPECT_EQ(Row(y, 0, 240), std::vector<uint16_t>(expected.Pixels, expected.Pixels + 240));
    }
}

TEST_F(ScreensTest, TheNowPlayingButtonShowsOnlyOnceATrackWasOpenedAndHeldButtonsLoseTheirLabels) {
    const ScreenLayoutRecord& l = ScreenLayout;
    // Composes a fresh frame with the toolbar at its full opacity of 25, so differences between
    // two calls come from the button's state and not from a fade. Layout units equal pixels on
    // this 240 x 320 screen, so the layout values serve directly as pixel positions.
    const auto button = [&](int32_t x) {
        UiState.ToolbarOpacity = 25;
        ComposeScreen();
        return Region(x, l.ToolbarButtonTop, x + l.ButtonWidth, l.ToolbarButtonTop + l.ButtonHeight);
    };
    const std::vector<uint16_t> absent = button(l.CentreButtonX);
    TrackLoaded = 1;
    const std::vector<uint16_t> shown = button(l.CentreButtonX);
    EXPECT_NE(absent, shown);
    UiState.CentreButtonPressed = true;
    EXPECT_NE(button(l.CentreButtonX), shown);

    const std::vector<uint16_t> quit = button(l.RightButtonX);
    UiState.RightButtonPressed = true;
    EXPECT_NE(button(l.RightButtonX), quit);
}

TEST_F(ScreensTest, TheInfoOverlayFadesInFromNothingAndOutAgain) {
    CurrentView = ViewMode::NowPlaying;
    // AdvanceFades also raises the status line. Starting it at its end value of 15 keeps it
    // unchanged, so the last frame can be compared with the plain one.
    UiState.StatusLineOpacity = 15;
    ComposeScreen();
    const std::vector<uint16_t> plain = Screen();

    UiState.InfoOverlayShown = true;
    std::vector<int32_t> opacities;
    // Advances before it composes, so the recorded opacity is the one the frame was drawn with,
    // and the first entry is 5 and not 0.
    const auto step = [&] {
        AdvanceFades(kMotionStepMs);
        ComposeScreen();
        opacities.push_back(UiState.InfoOverlayOpacity);
    };
    // Six steps of 5 reach the full 30; the seventh shows that it holds there. The way back
    // likewise ends with a second 0.
    for (int32_t i = 0; i < 7; ++i) {
        step();
    }
    EXPECT_NE(Screen(), plain);
    UiState.InfoOverlayShown = false;
    for (int32_t i = 0; i < 7; ++i) {
        step();
    }
    EXPECT_EQ(opacities, (std::vector<int32_t>{5, 10, 15, 20, 25, 30, 30, 25, 20, 15, 10, 5, 0, 0}));
    EXPECT_EQ(Screen(), plain);
}

// The times are rendered by the frame that shows them: seconds that went by unseen show as they are
// now, as if each had been rendered.
TEST_F(ScreensTest, TheOverlayShowsTheTimesOfNowThoughTheyWentByUnseen) {
    CurrentView = ViewMode::NowPlaying;
    TrackLoaded = 1;
    DurationSeconds = 200;
    PositionSeconds = 0;
    RenderTimeTexts();
    PlaceTimeTexts();
    UiState.InfoOverlayShown = true;
    // The end value of the fade, set directly so that the overlay is fully drawn without stepping
    // through it.
    UiState.InfoOverlayOpacity = 30;
    const auto times = [&] {
        ComposeScreen();
        return Region(0, TimeTextY, 240, TimeTextY + ElapsedImage.Height);
    };
    const std::vector<uint16_t> atStart = times();
    // Only the position changes; the time texts are not rendered here. The next frame must notice
    // by itself that they are out of date.
    PositionSeconds = 75; // the ticks of a minute and more on another screen
    const std::vector<uint16_t> shown = times();
    // Renders the same second explicitly as a reference. Comparing with atStart as well rules out
    // that both frames merely kept the old time.
    RenderTimeTexts();
    EXPECT_EQ(shown, times());
    EXPECT_NE(shown, atStart);
}

TEST_F(ScreensTest, TheVolumeKnobIsCentredOnTheEndOfTheFill) {
    CurrentView = ViewMode::NowPlaying;
    const int32_t barWidth = Skin.VolumeBarOn.Width;
    const int32_t half = Skin.VolumeKnob.Width / 2;
    ASSERT_GT(barWidth, 0);
    // The fill is volume * barWidth / 255 in whole pixels, and volumes above 255 count as 255. For
    // a bar 160 pixels wide, 128 gives 20480 / 255 = 80.
    for (const auto& [volume, fill] : {std::pair{0u, 0}, std::pair{255u, barWidth}, std::pair{300u, barWidth},
                                       std::pair{128u, 128 * barWidth / 255}}) {
        SCOPED_TRACE(volume);
        Settings.MusicVolume = volume;
        ComposeScreen();
        // ComposeScreen stores the knob position. Half the knob's width is taken off to put its
        // centre on the end of the fill, so at volume 0 the knob reaches out to the left of the
        // bar.
        EXPECT_EQ(UiState.VolumeKnobX, ScreenLayout.VolumeBarX + fill - half);
    }
}

TEST_F(ScreensTest, TheBatteryFillGrowsWithTheChargeAndAnUnknownChargeShowsNoBattery) {
    StatusValues.BatteryBrush.Color = kMarker;
    const int32_t x = ScreenLayout.BatteryFillX;
    // The full fill is 14 pixels wide, so 50 percent gives 7. A value above 100 is no reading and
    // must give no fill, not one that is too wide.
    for (const auto& [percent, width] :
         {std::pair{100, 14}, std::pair{50, 7}, std::pair{0, 0}, std::pair{101, 0}}) {
        SCOPED_TRACE(percent);
        StatusValues.BatteryPercent = static_cast<uint8_t>(percent);
        ComposeScreen();
        int32_t filled = 0;
        // Looks at 20 columns, more than the widest fill of 14, so that a fill running too far is
        // counted too.
        for (int32_t i = 0; i < 20; ++i) {
            filled += Pixel(x + i, 8) == kMarker ? 1 : 0;
        }
        EXPECT_EQ(filled, width);
        if (width > 0) {
            // Checks the height at the fill's last column: row 5 belongs to it and row 11 lies
            // below it.
            EXPECT_EQ(Pixel(x + width - 1, 5), kMarker);
            EXPECT_NE(Pixel(x + width - 1, 11), kMarker);
        }
    }
    // The outline is there only while there is a reading.
    const int32_t outline = ScreenLayout.BatteryIconX;
    // At 0 percent there is a reading but no fill, so what differs from the frame without a
    // reading is the outline.
    StatusValues.BatteryPercent = 0;
    ComposeScreen();
    const std::vector<uint16_t> withReading = Region(outline, 0, outline + 22, 16);
    StatusValues.BatteryPercent = 255;
    ComposeScreen();
    EXPECT_NE(Region(outline, 0, outline + 22, 16), withReading);
}

TEST_F(ScreensTest, SignalBarsStandLeftOfAnOperatorNameAndNotWithoutOne) {
    StatusValues.SignalBars = 5;
    ComposeScreen();
    // Five bars of 3 pixels with a gap of 1 take 5 * 4 = 20 columns, just left of the operator
    // text at 21.
    const std::vector<uint16_t> none = Region(0, 0, 20, 14);
    StatusValues.OperatorTextX = 21;
    ComposeScreen();
    const std::vector<uint16_t> bars = Region(0, 0, 20, 14);
    EXPECT_NE(bars, none);
    // Row 12 crosses the bars near their foot: columns 0 to 2 are the first bar, 3 is the gap and
    // 4 starts the second. The fifth bar begins at column 4 * 4 = 16.
    EXPECT_EQ(Pixel(2, 12), Pixel(0, 12)) << "each bar is 3 pixels wide, with a gap of 1";
    EXPECT_NE(Pixel(2, 12), Pixel(3, 12));
    EXPECT_EQ(Pixel(4, 12), Pixel(0, 12));
    EXPECT_NE(Pixel(16, 2), Pixel(16, 1)) << "the fifth bar starts at row 2";
}

TEST_F(ScreensTest, ASlideTakesEightStepsAndEndsWithTheArrivingPictureInPlace) {
    ComposeScreen();
    ScreenSnapshot.Clear(false);
    // Fills the leaving picture from row 320 of the list picture, past its margin, which is what
    // the screen shows at scroll offset 0.
    ASSERT_EQ(FolderListImage.CopyTo(ScreenSnapshot, 240, 320, 0, 320), 1);
    const uint32_t before = display.PresentedFrames;
    SlideScreens({&ScreenSnapshot, nullptr}, {nullptr, &FolderListImage}, 0, 0, 0, -320, 1, false, 0, 0, 0);
    EXPECT_EQ(display.PresentedFrames - before, 8u);
    Surface expected;
    // Once the slide has ended, screen row 100 must show picture row 100 + 320 = 420, the place an
    // unscrolled list has.
    ASSERT_EQ(FolderListImage.CopyTo(expected, 240, 1, 0, 420), 1);
    EXPECT_EQ(Row(100, 0, 240), std::vector<uint16_t>(expected.Pixels, expected.Pixels + 240));
}

// One frame a refresh: 18 frames are 17 refresh periods from the first to the last, about 300 ms,
// where drawn one after the other they passed in a few milliseconds, unseen.
TEST_F(ScreensTest, TheCardTurnShowsEighteenFramesOneARefreshAndSwitchesToTheTrackList) {
    CurrentView = ViewMode::NowPlaying;
    const uint32_t before = display.PresentedFrames;
    const auto start = std::chrono::steady_clock::now();
    ToggleTrackList();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(UiState.TrackListShown);
    EXPECT_EQ(display.PresentedFrames - before, 18u);
    // A lower bound only, so a slow machine passes. It asks for 16 periods and not 17 because the
    // period is a whole number of milliseconds: were 16.7 ms given as 17, 17 periods would demand
    // 289 ms while about 283 really pass.
    EXPECT_GE(took, std::chrono::milliseconds(16 * display.RefreshPeriodMs())) << "(17 periods, to the ms)";
    ToggleTrackList();
    EXPECT_FALSE(UiState.TrackListShown);
}

// A frame is composed only for a change; while a list moves one is presented every refresh until it
// rests; and nothing is composed while the frames are paused (a dark display, a hidden window).
TEST_F(ScreensTest, FramesComeOnlyForAChangeAndEveryRefreshWhileAListMoves) {
    // Declared before the screens and the touch input so that it is destroyed after them.
    ApplicationWindow window(CreateSdlWindow()); // its queue holds the frame timer
    MainWindow = &window;
    const std::unique_ptr<Screens> screens = CreateScreens();
    const std::unique_ptr<TouchInput> touch = CreateTouchInput(); // drives the list motion
    // The fades start at their end values. A fade still running would keep the frame timer alive
    // and spoil the check that it stops.
    UiState.StatusLineOpacity = StatusLineFullOpacity;
    UiState.ToolbarOpacity = ToolbarFullOpacity;
    UiState.VersionTextX = -ScreenLayout.HalfWidth;
    const auto frameTimer = [&] { return window.Queue.TimerRunning(kTimerFrame); };
    // Counts frames that reached the display. A RenderFrame call that finds nothing to do adds 0.
    const auto presentedBy = [&](const auto& what) {
        const uint32_t before = display.PresentedFrames;
        what();
        return display.PresentedFrames - before;
    };

    screens->RequestRedraw();
    EXPECT_TRUE(frameTimer());
    EXPECT_EQ(presentedBy([&] { screens->RenderFrame(); }), 1u);
    EXPECT_FALSE(frameTimer()) << "nothing moves: the timer stops";
    EXPECT_EQ(presentedBy([&] { screens->RenderFrame(); }), 0u) << "and nothing changed";

    FolderEntries.assign(100, u"/Album");
    RenderFolderListPicture();
    // The limit follows from the number of rows, so it is worked out after the list has grown to
    // 100 entries. Otherwise the fling would meet the end of the short list.
    ListScrollLimit = ScrollLimitFor(FolderCount(), LayoutMetrics.AlbumRowHeight);
    UiState.ScrollOffset = -504;
    UiState.FlingTime = 90;
    UiState.FlingDistance = 40.0;
    screens->RequestRedraw();
    // The frames as the message loop runs them, until the timer stops.
    uint32_t frames = 0;
    uint32_t presented = 0;
    Message m;
    // The loop ends when no message comes within a second, which means the timer has stopped. The
    // cap of 500 frames keeps a timer that does not stop from hanging the test.
    while (frames < 500 && window.Queue.GetWithin(m, 1000)) {
        ASSERT_EQ(m.message, WM_TIMER);
        presented += presentedBy([&] { screens->RenderFrame(); });
        ++frames;
    }
    EXPECT_GT(frames, 20u) << "a fling of a few hundred milliseconds, a frame each refresh";
    // Near the end of a fling the offset can stay on the same whole unit for a refresh, and then
    // nothing is presented. Of 50 frames at least 40 must be.
    EXPECT_GE(presented, frames * 4 / 5) << "the slowest steps move a unit in more than one refresh";
    EXPECT_FALSE(ListInMotion());
    // From -504 the fling runs to -656, and the list then settles 12 units back at -644.
    EXPECT_EQ(UiState.ScrollOffset, -644) << "152 units on, then back to the nearest whole row";

    // The composed count is checked beside the presented one, because a paused program should not
    // spend time drawing a frame that it then withholds.
    const uint64_t composed = FrameCounters().Frames;
    PauseFrames();
    screens->RequestRedraw();
    EXPECT_FALSE(frameTimer()) << "no frames while paused";
    EXPECT_EQ(presentedBy([&] { screens->RenderFrame(); }), 0u);
    EXPECT_EQ(FrameCounters().Frames, composed);
    ResumeFrames();
    screens->RequestRedraw();
    EXPECT_EQ(presentedBy([&] { screens->RenderFrame(); }), 1u) << "the change made meanwhile";
    // The window is local to this test and TearDown does not clear this pointer.
    MainWindow = nullptr;
}

// Music/ holds Rock/ (with Live/ and a track) and Jazz/ (a track): the moves between the lists.
TEST_F(ScreensTest, AlbumRowsOpenTheirFilesOrTheirFoldersAndBackReturnsUpTheTree) {
    test::TempFolder temp;
    for (const char* folder : {"Music/Rock/Live", "Music/Jazz"}) {
        std::filesystem::create_directories(temp.Native(folder));
    }
    for (const char* file : {"Music/Rock/a.mp3", "Music/Rock/Live/b.mp3", "Music/Jazz/c.mp3"}) {
        std::ofstream(temp.Native(file)) << "x";
    }
    const std::u16string music = temp.Wide(u"Music");
    const std::u16string rock = temp.Wide(u"Music/Rock");
    const std::u16string jazz = temp.Wide(u"Music/Jazz");
    // An x within the button at the right end of a row: 220 on a layout 240 wide. The x of 40 used
    // below lies to the left of that button.
    const int32_t rowButton = ScreenMetrics.LayoutWidth - 20;
    // Puts the browsing state back to Music/. A failed ASSERT inside a lambda leaves just the
    // lambda, so the test would go on after it.
    const auto openAlbumList = [&] {
        BrowseFolder = music;
        SavedBrowseFolder = music;
        CurrentView = ViewMode::AlbumList;
        ScanFolderList();
        ASSERT_EQ(FolderCount(), 3); // the folder itself, Jazz, Rock
    };

    openAlbumList();
    OpenAlbumRow(2, rowButton); // Rock's row button: it has a folder of its own
    EXPECT_EQ(CurrentView, ViewMode::AlbumList);
    EXPECT_EQ(BrowseFolder, rock);
    // In the album list, back goes up one folder; in the file list, as used further down, it
    // returns to the album list.
    ToolbarBack();
    EXPECT_EQ(BrowseFolder, music);

    OpenAlbumRow(2, 40); // left of the button: Rock's files
    EXPECT_EQ(CurrentView, ViewMode::FileList);
    EXPECT_EQ(ListFolder, rock);
    EXPECT_EQ(FileCount(), 2);
    ToolbarBack();
    EXPECT_EQ(CurrentView, ViewMode::AlbumList);
    EXPECT_EQ(BrowseFolder, music);

    OpenAlbumRow(1, rowButton); // Jazz has no folders: its files, button or not
    EXPECT_EQ(CurrentView, ViewMode::FileList);
    EXPECT_EQ(ListFolder, jazz);

    openAlbumList();
    // SavedBrowseFolder still holds Music/ at this point, so landing in Rock/ after going back
    // shows that the return follows the list the files were opened from.
    BrowseFolder = rock;
    ScanFolderList();
    OpenAlbumRow(0, 40); // the folder itself
    EXPECT_EQ(ListFolder, rock);
    ToolbarBack();
    EXPECT_EQ(BrowseFolder, rock) << "back to the album list the files were opened from";

    const std::u16string root(1, u'/');
    BrowseFolder = root;
    CurrentView = ViewMode::AlbumList;
    ToolbarBack();
    EXPECT_EQ(BrowseFolder, root) << "the root stays the root";
    EXPECT_EQ(UiState.ScrollOffset, 0);
    EXPECT_TRUE(ScreenSnapshot.Width == 0 || ScreenSnapshot.Height == 0) << "the snapshot is emptied";
}

// Without its gfx folder the program has nothing to draw its screens from: the middle of the screen
// says why, on every screen, and a skin that is there says nothing.
TEST_F(ScreensTest, AMissingSkinFolderIsSaidOnTheScreen) {
    ComposeScreen();
    const std::vector<uint16_t> skinned = Region(0, 130, 240, 190);
    EXPECT_EQ(SkinMissingNotice.Width, 0);

    test::TempFolder empty;
    // Loading from an empty folder replaces the pictures loaded by SetUp and produces the notice.
    LoadSkin(empty.Wide(u""));
    ASSERT_GT(SkinMissingNotice.Width, 0);
    for (const ViewMode view : {ViewMode::AlbumList, ViewMode::NowPlaying}) {
        CurrentView = view;
        ComposeScreen();
        const std::vector<uint16_t> middle = Region(0, 130, 240, 190);
        // Counts exact matches of the text colour, so pixels blended at the letters' edges do not
        // count. More than 50 of the 240 * 60 = 14400 pixels are enough to show that text is there
        // without fixing its shape.
        EXPECT_GT(std::count(middle.begin(), middle.end(), PackRgb565(0x0A, 0x0A, 0x0A)), 50)
            << "dark text in the middle of view " << static_cast<int>(view);
    }
    test::LoadSourceSkin();
    EXPECT_EQ(SkinMissingNotice.Width, 0);
}

// Sums what the scroll callback receives; it is shared by the cases and must be cleared before
// each one.
int32_t ScrolledBy = 0;
void RecordScroll(int32_t delta) {
    ScrolledBy += delta;
}

TEST_F(ScreensTest, TheListKeysScrollOnlyWhereTheListHasRoomAndNotWhileQuitting) {
    // Replaces the list's scroll routine with the recorder, so ScrollOffset stays as the case set
    // it.
    ListMotion.ScrollList = RecordScroll;
    const std::unique_ptr<Screens> screens = CreateScreens();
    struct Case {
        int32_t offset;
        int32_t delta;
        bool quitting;
        int32_t scrolled;
    };
    // The limit is -100: at the limit a key still scrolls, beyond it nothing does.
    for (const Case& c : {Case{0, -34, false, 0}, Case{-10, -34, false, -34}, Case{-100, 34, false, 34},
                          Case{-101, 34, false, 0}, Case{-10, -34, true, 0}}) {
        SCOPED_TRACE(c.offset);
        ListScrollLimit = -100;
        UiState.ScrollOffset = c.offset;
        UiState.QuitPending = c.quitting;
        UiState.KeyScrolling = false;
        ScrolledBy = 0;
        screens->ScrollFileListByKey(c.delta);
        EXPECT_EQ(ScrolledBy, c.scrolled);
        EXPECT_EQ(UiState.KeyScrolling, c.scrolled != 0);
    }
    // The last case left KeyScrolling false, so this drag belongs to a finger and must survive the
    // key-up.
    UiState.Dragging = true;
    screens->EndKeyScrolling();
    EXPECT_TRUE(UiState.Dragging) << "a key-up ends only a key's scrolling";
}

} // namespace
} // namespace zeplo
