/*
 * Composes whole screens from deliberately overlong names, notes the box of each thing drawn, and
 * expects no text to collide with another text or a control, or to be cut by a side of the screen.
 * The fixture sets up the display, skin, status line and a temporary music folder. Each test then
 * picks a view through the program's global state and calls ComposedCollisions, which composes one
 * frame and passes the noted boxes to Collisions. That function relies on the boxes being in
 * drawing order, because VisibleRows lets a bar hide only what was drawn before it.
 */
#include "device/StatusValues.h"
#include "engine/EngineApi.h"
#include "gfx/Display.h"
#include "gfx/DisplayOrientation.h"
#include "library/AlbumTrackList.h"
#include "library/FileListPass.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "library/StatusClock.h"
#include "library/TrackTexts.h"
#include "platform/display/FileFramebuffer.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/Metrics.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "support/ProgramRecords.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenDrawing.h"
#include "ui/ScreenSizes.h"
#include "ui/SkinFixtures.h"
#include "ui/UiState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zeplo {
namespace {

// What of each box shows: its rows on screen that no bar drawn after it covers. Bars span the
// screen's width.
std::vector<std::pair<int32_t, int32_t>> VisibleRows(const std::vector<DrawnBox>& boxes, size_t i,
                                                     int32_t height) {
    const DrawnBox& b = boxes[i];
    // Ranges are half-open: the first row belongs to the box, the last does not. Clipping to the
    // screen can leave the range reversed, as with Y 330 and height 20 on a screen 320 high, which
    // gives 330 to 320.
    std::vector<std::pair<int32_t, int32_t>> rows{{std::max(b.Y, 0), std::min(b.Y + b.Height, height)}};
    for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (boxes[j].Kind != BoxKind::Bar) {
            continue;
        }
        const int32_t top = boxes[j].Y;
        const int32_t bottom = boxes[j].Y + boxes[j].Height;
        std::vector<std::pair<int32_t, int32_t>> left;
        for (const auto& [from, to] : rows) {
            // Each bar leaves up to two pieces of a range, one above it and one below. Rows 200 to
            // 260 under a bar from 210 to 230 become 200 to 210 and 230 to 260. A bar that misses
            // the range fails one of the two tests and leaves the range whole through the other.
            if (from < std::min(to, top)) {
                left.emplace_back(from, std::min(to, top));
            }
            if (std::max(from, bottom) < to) {
                left.emplace_back(std::max(from, bottom), to);
            }
        }
        rows = left;
    }
    // Needed when no bar follows the box: the loop drops empty and reversed ranges itself, but
    // without a bar the clipped starting range arrives here unchecked. Callers take an empty
    // result to mean that nothing of the box shows.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.first >= r.second; }),
               rows.end());
    return rows;
}

// Shared edges count as inside, so a text exactly as large as its control still passes as its
// label.
bool Inside(const DrawnBox& inner, const DrawnBox& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.Width <= outer.X + outer.Width &&
           inner.Y + inner.Height <= outer.Y + outer.Height;
}

std::string Describe(const DrawnBox& b) {
    return std::string(b.Name) + " (" + std::to_string(b.X) + "," + std::to_string(b.Y) + " " +
           std::to_string(b.Width) + "x" + std::to_string(b.Height) + ")";
}

// Every text that runs into another text, into a control it is not the label of, or off the
// screen's sides, where it shows.
std::vector<std::string> Collisions(const std::vector<DrawnBox>& boxes, int32_t width, int32_t height) {
    // Worked out once for each box, under the same index as in boxes, since the pair loop below
    // needs the rows of both partners again and again.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> shown;
    for (size_t i = 0; i < boxes.size(); ++i) {
        shown.push_back(VisibleRows(boxes, i, height));
    }
    std::vector<std::string> found;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const DrawnBox& a = boxes[i];
        // A text wholly past the left or right side is not reported, so one that has been slid out
        // of view is fine. Only a text partly on screen and partly beyond a side counts as running
        // off.
        const bool onScreen = !shown[i].empty() && a.X + a.Width > 0 && a.X < width;
        if (a.Kind == BoxKind::Text && onScreen && (a.X < 0 || a.X + a.Width > width)) {
            found.push_back(Describe(a) + " runs off the screen");
        }
        // Starting at i + 1 looks at each pair once and never compares a box with itself.
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const DrawnBox& b = boxes[j];
            // At least one of the two must be a text. Bars take part only through the rows they
            // hide, and two controls may overlap.
            if (a.Kind == BoxKind::Bar || b.Kind == BoxKind::Bar ||
                (a.Kind != BoxKind::Text && b.Kind != BoxKind::Text)) {
                continue;
            }
            // Boxes that only touch do not overlap: one at X 10 with width 50 ends where another
            // at X 60 begins.
            if (a.X >= b.X + b.Width || b.X >= a.X + a.Width) {
                continue;
            }
            // Two boxes meet only if some visible range of one shares a row with a visible range
            // of the other. An overlap hidden under a later bar is therefore no collision.
            const bool meet = std::any_of(shown[i].begin(), shown[i].end(), [&](const auto& r) {
                return std::any_of(shown[j].begin(), shown[j].end(),
                                   [&](const auto& q) { return r.first < q.second && q.first < r.second; });
            });
            // A text counts as a control's label only when it lies entirely within it. If it
            // sticks out by a single pixel, the pair is reported.
            const bool label = (a.Kind == BoxKind::Text && b.Kind == BoxKind::Control && Inside(a, b)) ||
                               (b.Kind == BoxKind::Text && a.Kind == BoxKind::Control && Inside(b, a));
            if (meet && !label) {
                found.push_back(Describe(a) + " meets " + Describe(b));
            }
        }
    }
    return found;
}

std::string Repeat(const std::string& words, int32_t times) {
    std::string out;
    for (int32_t i = 0; i < times; ++i) {
        out += (i == 0 ? "" : " ") + words;
    }
    return out;
}

// A library of long names, deep in long folders, on the real skin at one screen size.
class ScreenTextBoxes : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    // A failed ASSERT returns from here at once. GoogleTest then skips the test body but still
    // runs TearDown, which must cope with a half-finished setup.
    void SetUp() override {
        const auto [width, height] = GetParam();
        ASSERT_EQ(display.Init(nullptr, 1, framebuffer.Environment()), 1);
        test::SetScreen(display, width, height);
        test::LoadSourceSkin();
        LayoutScreen();
        UiState.ToolbarOpacity = 25;
        UiState.StatusLineOpacity = 15;
        UiState.VersionTextX = -1000; // slid away
        TrackLoaded = 1;
        // A full status line: a long operator name with its bars, every icon, a long clock.
        StatusValues.OperatorText = u"Deutsche Telekom Mobilfunk und Partner Roaming";
        StatusValues.OperatorTextX = 21;
        StatusValues.SignalBars = 5;
        RenderOperatorImage(0);
        const uint8_t icons[] = {2, 4, 5, 6, 7};
        std::copy(std::begin(icons), std::end(icons), StatusValues.StatusIcons);
        StatusValues.BatteryPercent = 80;
        TimeFormat = u"hh':'mm':'ss tt";
        UpdateClockAt({23, 58, 58});

        const std::string deep = "Music/" + Repeat("A Collection of Very Long Folder Names", 2) + "/" +
                                 Repeat("Harbour Lights - Small Hours of the Night", 2);
        album = temp.Native(deep);
        for (int32_t k = 0; k < 3; ++k) {
            const std::string sub =
                album + "/" + std::to_string(k) + " " + Repeat("Disc With A Long Name", 3);
            // This also creates album and the folders above it. It has to come before the files
            // are written, because ofstream does not create missing folders.
            std::filesystem::create_directories(sub + "/Bonus " + Repeat("Material", 6));
        }
        // Numbering from 10 to 23 keeps two digits in every name, so sorting as text and sorting
        // by number give the same order.
        for (int32_t k = 0; k < 14; ++k) {
            std::ofstream(album + "/" + std::to_string(k + 10) + " - " +
                          Repeat("Wellenbrecher Überlänge", 4) + ".mp3")
                << "x";
        }
        InfoEngine = PlayerEngineCreate();
    }
    void TearDown() override {
        // Repeated here in case a test ended between the two calls in ComposedCollisions, where
        // the noted vector is a local that no longer exists.
        NoteDrawnBoxes(nullptr);
        if (InfoEngine != nullptr) {
            PlayerEngineDestroy(InfoEngine);
            InfoEngine = nullptr;
        }
        // The display is a member and is destroyed after TearDown, so the global pointer is
        // cleared while it still exists.
        MainDisplay = nullptr;
    }

    std::vector<std::string> ComposedCollisions() {
        std::vector<DrawnBox> boxes;
        // Noting is on for this one composition only, so drawing that a test does beforehand adds
        // no boxes.
        NoteDrawnBoxes(&boxes);
        ComposeScreen();
        NoteDrawnBoxes(nullptr);
        // Without this check, a frame that noted no texts would have no collisions and the tests
        // would pass without having looked at anything.
        EXPECT_GT(std::count_if(boxes.begin(), boxes.end(),
                                [](const DrawnBox& b) { return b.Kind == BoxKind::Text; }),
                  0)
            << "the texts are noted";
        return Collisions(boxes, ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight);
    }

    test::TempFolder temp;
    std::string album;
    test::FileFramebuffer framebuffer{static_cast<uint32_t>(GetParam().first),
                                      static_cast<uint32_t>(GetParam().second)};
    // Declared after framebuffer, whose environment Init receives, so it is destroyed first.
    Display display;
};

TEST_P(ScreenTextBoxes, TheListsKeepTheirTextsApart) {
    BrowseFolder = WidePath(album);
    CurrentView = ViewMode::AlbumList;
    ScanFolderList();
    // One more than the three disc folders that SetUp makes directly in album.
    ASSERT_EQ(FolderCount(), 4);
    for (const int32_t offset : {0, -20}) {
        UiState.ScrollOffset = offset;
        EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "album list at " << offset;
    }

    ListFolder = WidePath(album);
    CurrentView = ViewMode::FileList;
    ScanFileList();
    // Only the files count here, not the three disc folders beside them.
    ASSERT_EQ(FileCount(), 14);
    const std::atomic<int32_t> noAbort{0};
    for (const int32_t offset : {0, -45}) {
        UiState.ScrollOffset = offset;
        ComposeScreen(); // the bands on screen exist before their rows are drawn into them
        DrawFileListRows(noAbort);
        EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "file list at " << offset;
    }
    // Checked over the file list as the loop left it, still scrolled to -45.
    UiState.QuitQuestion = QuitQuestionShown;
    EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "quit question";
}

TEST_P(ScreenTextBoxes, TheNowPlayingScreenKeepsItsTextsApart) {
    ListFolder = WidePath(album);
    ScanFileList();
    PlayList = FileEntries;
    // The list must be filled before CurrentEntry is used below. Index 12 is the thirteenth of its
    // 14 entries.
    CurrentIndex = 12;
    TitleText = u"Symphony No. 9 in D minor, Op. 125 \u201cChoral\u201d: IV. Presto \u2013 Allegro assai, "
                u"with a title that would run to six lines";
    ArtistText = u"Wiener Philharmoniker, Wiener Singverein and a Great Many Soloists";
    AlbumText = u"The Complete Symphonies (Remastered Anniversary Edition, Disc Three)";
    RenderTrackTitles(true);
    BuildAlbumTrackList(CurrentEntry(), false);
    CurrentView = ViewMode::NowPlaying;
    EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "cover";
    UiState.InfoOverlayShown = true;
    UiState.InfoOverlayOpacity = 30;
    RenderTimeTexts();
    PlaceTimeTexts();
    EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "information overlay";
    // The overlay is put away first, so that a collision reported below belongs to the track list.
    UiState.InfoOverlayShown = false;
    UiState.InfoOverlayOpacity = 0;
    UiState.TrackListShown = true;
    for (const int32_t offset : {0, -150}) {
        TrackListScrollOffset = offset;
        EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "track list at " << offset;
    }
    // The title alone takes the three lines the top bar holds.
    ArtistText.clear();
    AlbumText.clear();
    RenderTrackTitles(true);
    EXPECT_EQ(TitleImage.Height, 3 * LayoutMetrics.SmallFontHeight);
    // The track list is still shown here, at its last offset of -150.
    EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "the title alone";
}

// A quarter turn: the screen is as wide as it was high, the pictures are drawn again to its new size,
// and the texts stay apart; turned back, everything is as it was.
TEST_P(ScreenTextBoxes, ATurnedScreenIsLaidOutAgainForItsNewShape) {
    const auto [width, height] = GetParam();
    ListFolder = WidePath(album);
    ScanFileList();
    CurrentIndex = 3;
    PlayList = FileEntries;
    TitleText = u"A Title Long Enough to Need Both of Its Lines Upright and Fewer Turned";
    ArtistText.clear();
    AlbumText.clear();
    RenderTrackTitles(true);
    BuildAlbumTrackList(CurrentEntry(), false);
    const std::atomic<int32_t> noAbort{0};
    // Turned first, then back: a 240x320 screen becomes 320x240 and then 240x320 again. On the
    // square screen both passes expect the same size.
    for (const uint8_t rotation : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(static_cast<int>(rotation));
        ScreenMetrics.Rotation = rotation;
        SetDisplayOrientation(rotation);
        // The new rotation is set in both places before the layout is worked out. The track list
        // was built before the loop and is not built again in it, so the width check below shows
        // that its picture follows the turn.
        LayoutScreen();
        const bool sideways = rotation == 1;
        EXPECT_EQ(ScreenMetrics.ScreenWidth, sideways ? height : width);
        EXPECT_EQ(ScreenMetrics.ScreenHeight, sideways ? width : height);
        EXPECT_EQ(FileListImage.Width(), ScreenMetrics.ScreenWidth);
        EXPECT_EQ(TrackListImage.Width(), ScreenMetrics.ScreenWidth);
        EXPECT_EQ(ScreenLayout.BottomBarTop, ScreenMetrics.LayoutHeight - 50);
        CurrentView = ViewMode::FileList;
        ComposeScreen();
        DrawFileListRows(noAbort);
        EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "file list";
        CurrentView = ViewMode::NowPlaying;
        EXPECT_EQ(ComposedCollisions(), std::vector<std::string>{}) << "now playing";
    }
    // TearDown does not touch the orientation, so it is left upright here for the tests that
    // follow.
    SetDisplayOrientation(DMDO_0);
}

// Runs each test once per size, with the size as a suffix such as 240x320, so a failure names its
// screen.
INSTANTIATE_TEST_SUITE_P(ThreeScreens, ScreenTextBoxes, test::ThreeScreens(), test::ScreenSizeName);

} // namespace
} // namespace zeplo
