// The skin and the screen layout from skin folders the tests write, so every size is known.
#include "platform/files/TempFolder.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "ui/LayoutScreen.h"
#include "ui/SkinFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace zeplo {
namespace {

// The name is relative to the gfx folder; the sizes are in pixels of the file.
struct PictureSize {
    const char* name;
    int32_t width, height;
};

// One file per picture; the double-resolution files are twice the size of their single ones.
constexpr PictureSize kTestSkin[] = {
    {"sttopbar.png", 4, 43},    {"stvtopbar.png", 4, 86},   {"pplay.png", 40, 40},
    {"pvplay.png", 80, 80},     {"ppause.png", 40, 40},     {"pvpause.png", 80, 80},
    {"pforward.png", 40, 40},   {"pvforward.png", 80, 80},  {"pbackward.png", 40, 40},
    {"pvbackward.png", 80, 80}, {"ppressed.png", 44, 44},   {"pvpressed.png", 88, 88},
    {"prepeat.png", 64, 32},    {"pvrepeat.png", 128, 64},  {"pshuffle.png", 64, 32},
    {"pvshuffle.png", 128, 64}, {"pubuttons.png", 70, 30},  {"pmusic.png", 480, 480},
    {"pplays.png", 12, 12},     {"ppauses.png", 12, 12},    {"pbaron.png", 160, 8},
    {"pbaroff.png", 160, 8},    {"pbarbutton.png", 16, 16}, {"pbarson.png", 200, 6},
    {"pbarsoff.png", 200, 6},   {"pabg.png", 16, 16},       {"pbg.png", 16, 16},
    {"stbutton.png", 90, 40},   {"subbutton.png", 30, 28},  {"system.png", 188, 16},
};

// Each test gets its own temporary folder, and nothing is loaded until Start is called, so a test
// decides which files exist at that moment.
class SkinLayout : public ::testing::Test {
protected:
    // Pictures go into gfx/ below the folder that LoadSkin is given. A failed ASSERT leaves only
    // this method; the test that called it goes on with an incomplete skin.
    void WriteSkin() {
        for (const PictureSize& p : kTestSkin) {
            ASSERT_TRUE(test::WriteSolidPng(folder.Native("gfx/") + p.name, p.width, p.height)) << p.name;
        }
    }
    // The start-up order: skin, texts, layout.
    void Start(int32_t width, int32_t height) {
        // Sets the metrics first, since they decide which resolution is loaded and setting them
        // resets the program records. LayoutScreen comes last because it needs the sizes of both
        // the pictures and the label images. Without a lang.ini in the folder the labels still get
        // a text.
        test::SetScreen(display, width, height);
        LoadSkin(folder.Wide());
        LoadUiStrings(folder.Wide());
        LayoutScreen();
    }
    void TearDown() override { MainDisplay = nullptr; }

    test::TempFolder folder;
    Display display;
};

TEST_F(SkinLayout, SingleResolutionScreenOf240By320) {
    WriteSkin();
    Start(240, 320);
    const ScreenLayoutRecord& l = ScreenLayout;
    // Most values can be worked out from the picture sizes. The 90 pixel button strip holds three
    // frames, so a button is 30 wide and the centre one starts at 120 - 15 = 105. The 160 pixel
    // volume bar starts at (240 - 160) / 2 = 40, and its knob, 16 high on a bar of 8, sits 4
    // higher, at 304. The cover ends where the reflection starts: 270 - 240 = 30.
    const std::pair<int32_t, int32_t> values[] = {
        {l.ButtonWidth, 30},
        {l.ButtonHeight, 40},
        {l.HalfWidth, 120},
        {l.BottomBarTop, 270},
        {l.ToolbarButtonTop, 276},
        {l.BatteryIconX, 218},
        {l.BatteryFillX, 221},
        {l.VersionTextY, 307},
        {l.LeftButtonX, 10},
        {l.CentreButtonX, 105},
        {l.RightButtonX, 200},
        {l.OkButtonX, 30},
        {l.CancelButtonX, 180},
        {l.PlayButtonX, 100},
        {l.ForwardButtonX, 140},
        {l.BackwardButtonX, 60},
        {l.TransportTop, 270},
        {l.VolumeBarX, 40},
        {l.VolumeBarY, 308},
        {l.VolumeKnobY, 304},
        {l.ProgressBarX, 20},
        {l.ProgressBarY, 77},
        {l.RepeatFrameWidth, 32},
        {l.ShuffleFrameWidth, 32},
        {l.RepeatButtonX, 0},
        {l.ShuffleButtonX, 208},
        {l.ToggleButtonTop, 64},
        {l.CoverX, 0},
        {l.CoverY, 30},
        {l.ReflectionY, 270},
    };
    // A failure names just the index, so count the entries above from 0 to find the value.
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(values[i].first, values[i].second) << "value " << i;
    }
    // The bars span the longer side, so a turned screen is covered too.
    EXPECT_EQ(std::make_pair(Skin.NowPlayingTopBar.Width, Skin.NowPlayingTopBar.Height),
              std::make_pair(320, 43));
    EXPECT_EQ(std::make_pair(Skin.NowPlayingBottomBar.Width, Skin.NowPlayingBottomBar.Height),
              std::make_pair(320, 50));
    EXPECT_EQ(std::make_pair(Skin.ToolbarBackground.Width, Skin.ToolbarBackground.Height),
              std::make_pair(320, 75));
    // Neither the thumbnail nor the version text has a file of its own in kTestSkin; both are made
    // while the skin loads.
    EXPECT_EQ(std::make_pair(Skin.DefaultThumb.Width, Skin.DefaultThumb.Height), std::make_pair(33, 33));
    EXPECT_GT(Skin.VersionText.Width, 0);
    EXPECT_EQ(Skin.VersionText.Height, 13);
    EXPECT_EQ(BlueBrush.Color, PackRgb565(31, 153, 255));
    EXPECT_EQ(GreyBrush.Color, PackRgb565(230, 230, 230));
}

// Two units are in play. Toolbar positions stay in layout units of 240 x 320 and keep their
// values, while the now-playing controls are placed in screen pixels and double: PlayButtonX goes
// from 100 to 200.
TEST_F(SkinLayout, DoubleResolutionKeepsTheLayoutUnitsAndLoadsTheSecondFiles) {
    WriteSkin();
    Start(480, 640);
    const ScreenLayoutRecord& l = ScreenLayout;
    EXPECT_EQ(ScreenMetrics.LayoutWidth, 240);
    EXPECT_EQ(ScreenMetrics.LayoutHeight, 320);
    EXPECT_EQ(l.CentreButtonX, 105);
    EXPECT_EQ(l.ToolbarButtonTop, 276);
    EXPECT_EQ(l.TransportTop, 540);
    // The sizes tell which file was loaded: 80 is the width of pvplay.png, while pplay.png has 40.
    EXPECT_EQ(Skin.Play.Width, 80);
    EXPECT_EQ(Skin.Pressed.Width, 88);
    EXPECT_EQ(l.PlayButtonX, 200);
    EXPECT_EQ(l.ForwardButtonX, 280);
    EXPECT_EQ(l.BackwardButtonX, 120);
    EXPECT_EQ(l.RepeatFrameWidth, 64);
    EXPECT_EQ(l.ShuffleButtonX, 416);
    EXPECT_EQ(l.ProgressBarY, 77);
    // Not exactly twice the 64 of the single resolution, so this value cannot be had by doubling
    // the other.
    EXPECT_EQ(l.ToggleButtonTop, 129);
    EXPECT_EQ(std::make_pair(Skin.NowPlayingTopBar.Width, Skin.NowPlayingTopBar.Height),
              std::make_pair(640, 86));
    EXPECT_EQ(Skin.ToolbarBackground.Height, 150);
    EXPECT_EQ(l.CoverY, 60);
    EXPECT_EQ(l.ReflectionY, 540);
    EXPECT_EQ(Skin.VersionText.Height, 26);
}

TEST_F(SkinLayout, LabelsAreCentredInTheirButtons) {
    WriteSkin();
    Start(480, 640);
    const ScreenLayoutRecord& l = ScreenLayout;
    // The label is held by reference, so the table reads the images in UiStrings as they are and
    // has to be built after Start.
    const struct {
        const Surface& label;
        int32_t x, y, buttonX;
    } labels[] = {
        {UiStrings.NowPlayingLabelImage, l.NowPlayingLabelX, l.NowPlayingLabelY, l.CentreButtonX},
        {UiStrings.QuitLabelImage, l.QuitLabelX, l.QuitLabelY, l.RightButtonX},
        {UiStrings.OkLabelImage, l.OkLabelX, l.OkLabelY, l.OkButtonX},
        {UiStrings.CancelLabelImage, l.CancelLabelX, l.CancelLabelY, l.CancelButtonX},
    };
    for (const auto& c : labels) {
        ASSERT_GT(c.label.Width, 0);
        // Label positions are in screen pixels and button positions in layout units, hence the
        // factor 2. The centre button's middle is 105 + 15 = 120 units, or 240 pixels. The
        // tolerance of 1 covers the rounding of odd sizes.
        EXPECT_NEAR(c.x + c.label.Width / 2.0, 2 * (c.buttonX + l.ButtonWidth / 2.0), 1.0);
        EXPECT_NEAR(c.y + c.label.Height / 2.0, 2 * (l.ToolbarButtonTop + l.ButtonHeight / 2.0), 1.0);
    }
}

TEST_F(SkinLayout, OnlyAQuarterTurnExchangesTheLayoutSides) {
    WriteSkin();
    Start(240, 320);
    // The order matters, as each turn starts from the sides the previous one left. A repeated 1,
    // or going from 1 to 4, must not exchange them again; 0 and 2 both give the upright layout,
    // and the last 4 turns it once more.
    const struct {
        uint8_t rotation;
        int32_t width, height;
    } turns[] = {{1, 320, 240}, {1, 320, 240}, {4, 320, 240}, {0, 240, 320}, {2, 240, 320}, {4, 320, 240}};
    for (const auto& turn : turns) {
        ScreenMetrics.Rotation = turn.rotation;
        LayoutScreen();
        EXPECT_EQ(ScreenMetrics.LayoutWidth, turn.width) << int(turn.rotation);
        EXPECT_EQ(ScreenMetrics.LayoutHeight, turn.height) << int(turn.rotation);
        // The toolbar buttons keep 44 units from the bottom: 320 - 44 = 276 upright and 240 - 44 =
        // 196 turned.
        EXPECT_EQ(ScreenLayout.ToolbarButtonTop, turn.height - 44);
    }
}

TEST_F(SkinLayout, AStartInATurnedPositionIsNotExchangedAgain) {
    WriteSkin();
    test::SetScreen(display, 240, 320);
    // SetScreen has set up an upright screen; this puts rotation 1 in its place. The frame sizes
    // and the metrics have to be set again afterwards, because they were worked out for the
    // upright one.
    SetScreenSize(ScreenMetrics, 240, 320, 1);
    ScreenMetrics.FrameWidth = 320;
    ScreenMetrics.FrameHeight = 240;
    ComputeMetrics(ScreenMetrics, LayoutMetrics);
    LoadSkin(folder.Wide());
    LayoutScreen();
    // LayoutScreen must recognise that the sides already suit the rotation. Another exchange would
    // give a width of 240 and a button top of 276.
    EXPECT_EQ(ScreenMetrics.LayoutWidth, 320);
    EXPECT_EQ(ScreenLayout.ToolbarButtonTop, 196);
}

TEST_F(SkinLayout, MissingAndUndecodableFilesLeaveEmptyPicturesAndADegenerateLayout) {
    const std::filesystem::path images = std::filesystem::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/images";
    std::filesystem::create_directories(folder.Native("gfx"));
    // Three kinds of bad file under names the skin looks for: a PNG cut short, a file that is no
    // picture, and a JPEG cut short behind a .png name. The remaining pictures are simply absent.
    std::filesystem::copy_file(images / "truncated.png", folder.Native("gfx/stbutton.png"));
    std::filesystem::copy_file(images / "not-a-picture.png", folder.Native("gfx/pplay.png"));
    std::filesystem::copy_file(images / "truncated.jpg", folder.Native("gfx/pmusic.png"));
    Start(240, 320);
    // Mixes absent pictures with undecodable ones; both must end as 0 x 0. That includes the
    // stretched bars, which otherwise span the longer side of the screen.
    for (const Surface* picture : {&Skin.TopBar, &Skin.NowPlayingTopBar, &Skin.ToolbarBackground, &Skin.Play,
                                   &Skin.ToolbarButton, &Skin.DefaultCover, &Skin.StatusIcons}) {
        EXPECT_EQ(picture->Width, 0);
        EXPECT_EQ(picture->Height, 0);
    }
    // With sizes of 0 the layout still yields defined numbers: the centre button starts at 120 - 0
    // / 2 = 120, and a cover without height starts at 270 - 0, right where the reflection does.
    EXPECT_EQ(ScreenLayout.ButtonWidth, 0);
    EXPECT_EQ(ScreenLayout.CentreButtonX, 120);
    EXPECT_EQ(ScreenLayout.ForwardButtonX, 240);
    EXPECT_EQ(ScreenLayout.CoverY, 270);
    EXPECT_EQ(ScreenLayout.ReflectionY, 270);
}

// The default skin under skin/gfx/, as it is copied beside the program.
TEST_F(SkinLayout, TheDefaultSkinLoadsWholeAndLaysOutWithoutOverlaps) {
    const std::u16string skinFolder = WidePath(std::string(ZEPLO_SOURCE_DIR) + "/skin");
    // The second pass loads over the first one's pictures in the same global skin, so it also
    // covers a change of resolution.
    for (const auto& [width, height] : {std::pair{240, 320}, std::pair{480, 640}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        test::SetScreen(display, width, height);
        LoadSkin(skinFolder);
        LoadUiStrings(skinFolder);
        LayoutScreen();
        const SkinPictures& k = Skin;
        const Surface* members[] = {
            &k.TopBar,
            &k.NowPlayingTopBar,
            &k.NowPlayingBottomBar,
            &k.ToolbarBackground,
            &k.VersionText,
            &k.Play,
            &k.Pause,
            &k.Forward,
            &k.Backward,
            &k.Pressed,
            &k.Repeat,
            &k.Shuffle,
            &k.UpButtons,
            &k.DefaultCover,
            &k.DefaultThumb,
            &k.PlayingMark,
            &k.PausedMark,
            &k.VolumeBarOn,
            &k.VolumeBarOff,
            &k.VolumeKnob,
            &k.ProgressBarOn,
            &k.ProgressBarOff,
            &k.TrackListBackground,
            &k.ListBackground,
            &k.ToolbarButton,
            &k.RowButton,
            &k.StatusIcons,
        };
        for (size_t i = 0; i < std::size(members); ++i) {
            EXPECT_GT(members[i]->Width, 0) << "member " << i;
            EXPECT_GT(members[i]->Height, 0) << "member " << i;
        }
        // Frame strips divide evenly and hold their columns.
        EXPECT_EQ(k.ToolbarButton.Width % 3, 0);
        EXPECT_EQ(k.Repeat.Width % 2, 0);
        EXPECT_EQ(k.Shuffle.Width % 2, 0);
        EXPECT_GE(k.UpButtons.Width, 70);
        // Checks the right edge of the last icon in place of all of them, which is enough as long
        // as the table runs from left to right.
        const IconColumns& lastIcon = kStatusIconColumns[kStatusIconCount - 1];
        EXPECT_GE(k.StatusIcons.Width, lastIcon.First + lastIcon.Width);

        const ScreenLayoutRecord& l = ScreenLayout;
        const int32_t scale = ScreenMetrics.Scale;
        // The toolbar buttons are compared in layout units with LayoutWidth. The transport buttons
        // below are in pixels, like the picture widths added to them, and are compared with
        // ScreenWidth.
        EXPECT_LE(l.LeftButtonX + l.ButtonWidth, l.CentreButtonX);
        EXPECT_LE(l.CentreButtonX + l.ButtonWidth, l.RightButtonX);
        EXPECT_LE(l.RightButtonX + l.ButtonWidth, ScreenMetrics.LayoutWidth);
        EXPECT_LE(l.OkButtonX + l.ButtonWidth, l.CancelButtonX);
        EXPECT_LE(l.BackwardButtonX + k.Backward.Width, l.PlayButtonX);
        EXPECT_LE(l.PlayButtonX + k.Play.Width, l.ForwardButtonX);
        EXPECT_LE(l.ForwardButtonX + k.Forward.Width, ScreenMetrics.ScreenWidth);
        EXPECT_LE(l.RepeatFrameWidth, l.ShuffleButtonX);
        for (const Surface* label : {&UiStrings.NowPlayingLabelImage, &UiStrings.QuitLabelImage,
                                     &UiStrings.OkLabelImage, &UiStrings.CancelLabelImage}) {
            // Label images are measured in pixels and buttons in units, so the button is scaled:
            // at 480 x 640 a button of 30 units offers 60 pixels.
            EXPECT_LE(label->Width, scale * l.ButtonWidth);
            EXPECT_LE(label->Height, scale * l.ButtonHeight);
        }
    }
}

TEST_F(SkinLayout, TheShippedTranslationsLoad) {
    // The texts are given by position, in the order in which UiTexts declares its members. A
    // member added or moved there shifts the words here.
    const std::pair<const char*, UiTexts> translations[] = {
        {"de.ini",
         {u"Ja", u"Kein Netz", u"Flugmodus", u"Nein", u"Beenden", u"Keine Musik hier.", u"Jetzt läuft",
          u"LIVE", u"Verbinde\u2026", u"Sendung beendet", u"Verbindung weg"}},
        {"fr.ini",
         {u"Oui", u"Pas de réseau", u"Mode avion", u"Non", u"Quitter", u"pas de musique ici.", u"En lecture",
          u"DIRECT", u"Connexion\u2026", u"Diffusion terminée", u"Connexion perdue"}},
    };
    for (const auto& [file, expected] : translations) {
        SCOPED_TRACE(file);
        // Both languages are copied to the same lang.ini, the name that is read, so the second
        // copy has to overwrite the first.
        std::filesystem::copy_file(std::filesystem::path(ZEPLO_SOURCE_DIR) / "skin/lang" / file,
                                   folder.Native("lang.ini"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Reads the words without rendering labels, so this test needs no display, metrics or skin
        // pictures.
        const UiTexts texts = ReadUiTexts(folder.Wide());
        // Compared member by member, so that a failure shows which word is wrong.
        EXPECT_EQ(texts.Ok, expected.Ok);
        EXPECT_EQ(texts.NoService, expected.NoService);
        EXPECT_EQ(texts.FlightMode, expected.FlightMode);
        EXPECT_EQ(texts.Cancel, expected.Cancel);
        EXPECT_EQ(texts.Quit, expected.Quit);
        EXPECT_EQ(texts.NoMusic, expected.NoMusic);
        EXPECT_EQ(texts.NowPlaying, expected.NowPlaying);
        // A file is read to its 512th byte only: the stream's words must come within it.
        EXPECT_EQ(texts.Live, expected.Live);
        EXPECT_EQ(texts.Connecting, expected.Connecting);
        EXPECT_EQ(texts.StreamEnded, expected.StreamEnded);
        EXPECT_EQ(texts.StreamLost, expected.StreamLost);
    }
}

} // namespace
} // namespace zeplo
