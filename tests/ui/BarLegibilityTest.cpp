#include "gfx/Display.h"
#include "library/CoverPicture.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "platform/display/FileFramebuffer.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/ScreenLayout.h"
#include "ui/KineticScroll.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenDrawing.h"
#include "ui/ScreenFades.h"
#include "ui/ScreenSizes.h"
#include "ui/SkinFixtures.h"
#include "ui/UiState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zeplo {
namespace {

// The relative luminance of an RGB565 pixel, as the contrast ratio of the web's guidelines takes it.
double Luminance(uint16_t pixel) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = ((pixel >> 11) & 31) / 31.0;
    const double g = ((pixel >> 5) & 63) / 63.0;
    const double b = (pixel & 31) / 31.0;
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The real skin at one screen size; the bars are at rest (faded in).
class BarLegibility : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {
protected:
    void SetUp() override {
        ASSERT_EQ(display.Init(nullptr, 1, framebuffer.Environment()), 1);
        test::SetScreen(display, GetParam().first, GetParam().second);
        test::LoadSourceSkin();
        LayoutScreen();
        UiState.VersionTextX = -1000;
    }
    void TearDown() override { MainDisplay = nullptr; }

    std::vector<uint16_t> Compose() {
        for (int32_t i = 0; i < 8; ++i) { // every fade at rest
            AdvanceFades(kMotionStepMs);
        }
        ComposeScreen();
        const auto* pixels = reinterpret_cast<const uint16_t*>(display.BackBuffer);
        return {pixels, pixels + display.Width * display.Height};
    }
    // The album list of many long rows, or of none, scrolled by offset.
    std::vector<uint16_t> AlbumList(bool rows, int32_t offset) {
        CurrentView = ViewMode::AlbumList;
        BrowseFolder = u"/";
        FolderEntries = {u"/"};
        for (int32_t k = 0; rows && k < 30; ++k) {
            FolderEntries.push_back(u"/WWWWWWWW MMMMMMMM WWWWWWWW " +
                                    std::u16string(1, static_cast<char16_t>(u'A' + k)));
        }
        RenderFolderListPicture();
        UiState.ScrollOffset = offset;
        return Compose();
    }
    // The now-playing screen over a cover of one colour, or of black and white stripes.
    std::vector<uint16_t> NowPlaying(int32_t colour) {
        CurrentView = ViewMode::NowPlaying;
        const int32_t size = LayoutMetrics.CoverSize;
        EXPECT_TRUE(CoverImage.SizePixels(size, size));
        CoverImage.HasAlpha = 0;
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                const bool white = colour < 0 ? ((x / 3 + y / 3) % 2 == 0) : colour != 0;
                CoverImage.Pixels[y * size + x] = white ? 0xFFFF : 0x0000;
            }
        }
        CoverFound = true;
        PlaceCover(CoverImage);
        ReflectionImage.MakeReflection(CoverImage, 0);
        return Compose();
    }
    // The strongest contrast between two frames inside rows [top, bottom): what shows through a bar
    // is all that differs between them.
    double GhostContrast(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int32_t top,
                         int32_t bottom) const {
        double worst = 1.0;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, display.Height); ++y) {
            for (int32_t x = 0; x < display.Width; ++x) {
                const size_t i = static_cast<size_t>(y) * display.Width + x;
                worst = std::max(worst, Contrast(Luminance(a[i]), Luminance(b[i])));
            }
        }
        return worst;
    }

    test::FileFramebuffer framebuffer{static_cast<uint32_t>(GetParam().first),
                                      static_cast<uint32_t>(GetParam().second)};
    Display display;
};

// Rows scrolled under the status line, the toolbar and the quit bar, and a busy cover under the
// now-playing screen's top bar, cannot be read: seen through the bar, the darkest and lightest parts
// of what is beneath differ by a contrast of at most 1.15 (text needs 3 to be made out at all).
TEST_P(BarLegibility, NothingReadsThroughABarThatCarriesText) {
    const int32_t s = ScreenMetrics.Scale;
    const int32_t bottom = ScreenLayout.BottomBarTop * s;
    constexpr double kUnreadable = 1.15;
    // Offsets that put a row under the status line, and rows reach under the toolbar at any.
    for (const int32_t offset : {-52, -66}) {
        const std::vector<uint16_t> rows = AlbumList(true, offset);
        const std::vector<uint16_t> none = AlbumList(false, offset);
        EXPECT_LE(GhostContrast(rows, none, 0, 16 * s), kUnreadable) << "status line at " << offset;
        EXPECT_LE(GhostContrast(rows, none, bottom, display.Height), kUnreadable) << "toolbar at " << offset;
    }
    UiState.QuitQuestion = QuitQuestionShown;
    EXPECT_LE(GhostContrast(AlbumList(true, 0), AlbumList(false, 0), bottom - 20 * s, display.Height),
              kUnreadable)
        << "quit bar";
    UiState.QuitQuestion = 0;

    const int32_t topBar = 16 * s + Skin.NowPlayingTopBar.Height;
    EXPECT_LE(GhostContrast(NowPlaying(-1), NowPlaying(0), 0, topBar), kUnreadable) << "top bar";
}

// The transport buttons stand on a backing that a white glyph reads on over a white cover as over
// a black one: over a third of each button's box is dark enough for it (a contrast of 4.5 at least). At
// 320 x 320 the cover lies under the buttons; elsewhere its reflection does.
TEST_P(BarLegibility, TheTransportReadsOnAnyCover) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const double glyph = Luminance(0xF7BE); // #F2F4F5
    for (const int32_t colour : {1, 0}) {
        const std::vector<uint16_t> frame = NowPlaying(colour);
        for (const int32_t x : {l.BackwardButtonX, l.PlayButtonX, l.ForwardButtonX}) {
            int32_t backed = 0;
            for (int32_t y = l.TransportTop; y < l.TransportTop + Skin.Play.Height; ++y) {
                for (int32_t dx = 0; dx < Skin.Play.Width; ++dx) {
                    const double under = Luminance(frame[static_cast<size_t>(y) * display.Width + x + dx]);
                    backed += Contrast(under, glyph) >= 4.5 ? 1 : 0;
                }
            }
            EXPECT_GT(backed * 3, Skin.Play.Width * Skin.Play.Height)
                << "cover " << colour << " button " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeScreens, BarLegibility, test::ThreeScreens(), test::ScreenSizeName);

} // namespace
} // namespace zeplo
