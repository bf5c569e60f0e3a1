/*
 * Loads fixture pictures into a Surface and checks size, pixels, alpha plane and buffer handling.
 * The fixture class supplies a 240 by 320 display, and its Load helper turns a fixture name into a
 * path and passes it to LoadImageFile with that display. Surfaces are often loaded twice in a row,
 * because a load must also replace or clear what the previous one left. The last tests compare
 * loading from memory with loading from a file, and read back PNG files written from a surface and
 * from a back buffer.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "gfx/Surface.h"
#include "platform/files/TempFolder.h"
#include "support/FailingAllocation.h"

namespace zeplo {
namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

std::string Fixture(const std::string& name) {
    return std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/images/" + name;
}

// Turns each byte into one UTF-16 unit, with no decoding, so the path has to be plain ASCII.
std::u16string Wide(const std::string& path) {
    return {path.begin(), path.end()};
}

uint16_t PixelAt(const Surface& s, int32_t x, int32_t y) {
    // Rows are stored top first with no padding, so the stride is Width. Nothing checks the
    // coordinates: they must lie inside the surface.
    return s.Pixels[y * s.Width + x];
}

uint8_t AlphaAt(const Surface& s, int32_t x, int32_t y) {
    // Only for a surface whose HasAlpha is 1; the plane has one byte per pixel, in the same order
    // as Pixels.
    return s.Alpha[y * s.Width + x];
}

// Within a few steps of each 5- or 6-bit channel, for JPEG and filtered pixels.
bool Near(uint16_t a, uint16_t b, int32_t steps = 3) {
    const auto channel = [](uint16_t p, int shift, int bits) { return (p >> shift) & ((1 << bits) - 1); };
    // Green has 6 bits, so one of its steps is half as large and it gets twice the allowance. With
    // steps = 3, 0xF800 and 0xE000 are near, as red differs by 31 - 28 = 3.
    return std::abs(channel(a, 11, 5) - channel(b, 11, 5)) <= steps &&
           std::abs(channel(a, 5, 6) - channel(b, 5, 6)) <= 2 * steps &&
           std::abs(channel(a, 0, 5) - channel(b, 0, 5)) <= steps;
}

class ImageLoader : public testing::Test {
protected:
    // The orientation is not part of display_, so it would outlast the test that changed it. It is
    // reset both before and after a test.
    void SetUp() override {
        display_.Width = 240;
        display_.Height = 320;
        SetDisplayOrientation(DMDO_0);
    }
    void TearDown() override { SetDisplayOrientation(DMDO_0); }
    // The default box of 0 by 0 means the display's own size when fit is FitBox.
    bool Load(Surface& s, const std::string& name, ImageFit fit = ImageFit::Natural, int32_t w = 0,
              int32_t h = 0) {
        return LoadImageFile(s, &display_, Wide(Fixture(name)), fit, w, h);
    }
    Display display_;
};

// At the end of memory a picture does not load, like a broken one, and the next load is whole.
TEST_F(ImageLoader, OutOfMemoryAPictureDoesNotLoadAndTheNextOneDoes) {
    Surface s;
    // The path is built before allocations start to fail, so that the failure falls inside the
    // loader and not in the test's own string.
    const std::u16string path = Wide(Fixture("cover600x400.jpg"));
    {
        // The inner block limits the failure: the second load below needs working memory again.
        const test::FailingAllocations outOfMemory;
        EXPECT_FALSE(LoadImageFile(s, &display_, path, ImageFit::FitBox, 60, 60));
    }
    EXPECT_EQ(s.Width, 0);
    EXPECT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox, 60, 60));
    EXPECT_GT(s.Width, 0);
}

TEST_F(ImageLoader, TransparencyBecomesAnAlphaPlaneOfZeroToThirtyOne) {
    Surface s;
    ASSERT_TRUE(Load(s, "rgba.png"));
    ASSERT_EQ(s.HasAlpha, 1);
    EXPECT_EQ(s.Width, 16);
    EXPECT_EQ(s.Height, 8);
    EXPECT_EQ(PixelAt(s, 0, 0), kRed);
    EXPECT_EQ(AlphaAt(s, 0, 0), 31);
    EXPECT_NEAR(AlphaAt(s, 12, 1), 16, 1); // half transparent
    EXPECT_EQ(AlphaAt(s, 3, 6), 0);
    // PNG can also carry transparency in a tRNS chunk, without an alpha channel. Such pictures
    // must get an alpha plane too.
    for (const char* name : {"trns-palette.png", "trns-rgb.png"}) {
        Surface t;
        ASSERT_TRUE(Load(t, name)) << name;
        EXPECT_EQ(t.HasAlpha, 1) << name;
        EXPECT_EQ(AlphaAt(t, 0, 0), 31) << name;
        EXPECT_EQ(AlphaAt(t, 12, 0), 0) << name;
    }
}

TEST_F(ImageLoader, OpaquePicturesHaveNoAlphaPlaneEvenAfterOneThatHad) {
    Surface s;
    ASSERT_TRUE(Load(s, "rgba.png"));
    // The same surface is reused on purpose: HasAlpha was 1 after the first load and must go back
    // to 0.
    ASSERT_TRUE(Load(s, "baseline.jpg"));
    EXPECT_EQ(s.HasAlpha, 0);
    EXPECT_TRUE(Near(PixelAt(s, 5, 5), kRed));
    ASSERT_TRUE(Load(s, "palette.png"));
    EXPECT_EQ(s.HasAlpha, 0);
}

TEST_F(ImageLoader, NaturalSizeKeepsTheTopRowOnTop) {
    Surface s;
    ASSERT_TRUE(Load(s, "opaque.png"));
    EXPECT_EQ(PixelAt(s, 0, 0), kRed);
    // Red fills rows 0 to 3 and blue rows 4 to 7, so a picture stored bottom row first would swap
    // the two colours.
    EXPECT_EQ(PixelAt(s, 15, 3), kRed);
    EXPECT_EQ(PixelAt(s, 0, 4), kBlue);
    EXPECT_EQ(PixelAt(s, 15, 7), kBlue);
}

TEST_F(ImageLoader, EveryPixelLayoutLoads) {
    for (const char* name : {"grey.png", "grey1.png", "rgb16.png", "interlaced.png", "progressive.jpg",
                             "cmyk.jpg", "grey.jpg"}) {
        Surface s;
        ASSERT_TRUE(Load(s, name)) << name;
        EXPECT_EQ(s.HasAlpha, 0) << name;
    }
    Surface s;
    ASSERT_TRUE(Load(s, "cmyk.jpg"));
    EXPECT_TRUE(Near(PixelAt(s, 5, 5), kRed, 4));
    EXPECT_TRUE(Near(PixelAt(s, 5, 40), kBlue, 4));
    ASSERT_TRUE(Load(s, "grey.png"));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x0000);
    EXPECT_EQ(PixelAt(s, 12, 0), 0xFFFF);
}

TEST_F(ImageLoader, FittingShrinksAndEnlargesToTheBox) {
    Surface s;
    ASSERT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox, 200, 200));
    // The smaller ratio decides: 200 / 600 is less than 200 / 400, so the width fills the box and
    // the height is 400 / 3, which becomes 133.
    EXPECT_EQ(s.Width, 200);
    EXPECT_EQ(s.Height, 133);
    EXPECT_EQ(s.HasAlpha, 0);
    EXPECT_TRUE(Near(PixelAt(s, 10, 60), kRed));
    EXPECT_TRUE(Near(PixelAt(s, 190, 60), kBlue));
    // Exactly the picture's size: the buffer holds the fitted picture and nothing larger.
    EXPECT_EQ(s.PixelCapacity, 200u * 133u * 2u);

    ASSERT_TRUE(Load(s, "small100x50.png", ImageFit::FitBox, 200, 200));
    EXPECT_EQ(s.Width, 200);
    EXPECT_EQ(s.Height, 100);
    EXPECT_EQ(PixelAt(s, 0, 0), kRed);
    EXPECT_EQ(PixelAt(s, 199, 99), kBlue);

    ASSERT_TRUE(Load(s, "rgba.png", ImageFit::FitBox, 8, 8));
    EXPECT_EQ(s.Width, 8);
    EXPECT_EQ(s.Height, 4);
    ASSERT_EQ(s.HasAlpha, 1);
    // Alpha is scaled along with the pixels: the top row stays opaque and the bottom row, from
    // source rows 6 and 7, stays clear.
    EXPECT_EQ(AlphaAt(s, 0, 0), 31);
    EXPECT_EQ(AlphaAt(s, 0, 3), 0);
}

TEST_F(ImageLoader, AnEmptyBoxIsTheScreenAsTheUserHoldsIt) {
    Surface s;
    ASSERT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox));
    EXPECT_EQ(s.Width, 240);
    EXPECT_EQ(s.Height, 160);
    // Turned by 90 degrees, the 240 by 320 display offers a box of 320 by 240. The width still
    // decides: 400 * 320 / 600 = 213.3, which becomes 213.
    SetDisplayOrientation(DMDO_90);
    ASSERT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox));
    EXPECT_EQ(s.Width, 320);
    EXPECT_EQ(s.Height, 213);
    // Without a display there is no size to put in place of the empty box, so the load fails.
    EXPECT_FALSE(LoadImageFile(s, nullptr, Wide(Fixture("cover600x400.jpg")), ImageFit::FitBox, 0, 0));
}

TEST_F(ImageLoader, BadFilesFailAndLeaveTheSurfaceEmpty) {
    for (const char* name :
         {"truncated.png", "truncated.jpg", "corrupt-crc.png", "corrupt-data.png", "corrupt-header.jpg",
          "corrupt-scan.jpg", "not-a-picture.png", "empty.jpg", "no-such-file.png"}) {
        Surface s;
        // A good picture goes in first, so that the zero checks prove the failed load cleared the
        // surface.
        ASSERT_TRUE(Load(s, "rgba.png"));
        EXPECT_FALSE(Load(s, name)) << name;
        EXPECT_EQ(s.Width, 0) << name;
        EXPECT_EQ(s.HasAlpha, 0) << name;
        EXPECT_FALSE(Load(s, name, ImageFit::FitBox, 50, 50)) << name;
    }
}

TEST_F(ImageLoader, ReloadingTheSameSizeReusesTheBuffers) {
    Surface s;
    ASSERT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox, 200, 200));
    // Kept only to compare addresses; had the second load allocated anew, this pointer could no
    // longer be read through.
    const uint16_t* pixels = s.Pixels;
    ASSERT_TRUE(Load(s, "cover600x400.jpg", ImageFit::FitBox, 200, 200));
    EXPECT_EQ(s.Pixels, pixels);
}

TEST_F(ImageLoader, MemoryAndFileGiveTheSamePicture) {
    std::ifstream in(Fixture("progressive.jpg"), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Surface fromFile, fromMemory;
    ASSERT_TRUE(Load(fromFile, "progressive.jpg", ImageFit::FitBox, 30, 30));
    ASSERT_TRUE(LoadImageMemory(fromMemory, &display_, bytes.data(), bytes.size(), ImageFit::FitBox, 30, 30));
    // The sizes must match before the comparison below, which reads as many pixels from fromMemory
    // as fromFile has.
    ASSERT_EQ(fromMemory.Width, fromFile.Width);
    ASSERT_EQ(fromMemory.Height, fromFile.Height);
    EXPECT_TRUE(
        std::equal(fromFile.Pixels, fromFile.Pixels + fromFile.Width * fromFile.Height, fromMemory.Pixels));
    EXPECT_FALSE(
        LoadImageMemory(fromMemory, &display_, bytes.data(), bytes.size() / 2, ImageFit::Natural, 0, 0));
}

TEST_F(ImageLoader, SavedSurfacesAndBackBuffersLoadBackUnchanged) {
    const test::TempFolder temp;
    const std::filesystem::path folder = temp.Native();
    Surface original, copy;
    ASSERT_TRUE(Load(original, "rgba.png"));
    ASSERT_TRUE(SaveSurfacePng(original, Wide((folder / "surface.png").string())));
    ASSERT_TRUE(
        LoadImageFile(copy, &display_, Wide((folder / "surface.png").string()), ImageFit::Natural, 0, 0));
    ASSERT_EQ(copy.HasAlpha, 1);
    // The comparison is exact: writing 5- and 6-bit channels and 0 to 31 alpha to PNG and reading
    // them back must lose nothing.
    EXPECT_TRUE(std::equal(original.Pixels, original.Pixels + 16 * 8, copy.Pixels));
    EXPECT_TRUE(std::equal(original.Alpha, original.Alpha + 16 * 8, copy.Alpha));

    Display screen;
    screen.Width = 4;
    screen.Height = 2;
    // Steps are in bytes: 2 to the next pixel and 8 to the next row of 4 pixels. Element 5 below
    // is therefore column 1 of row 1, at byte 1 * 8 + 1 * 2 = 10.
    screen.XStep = 2;
    screen.YStep = 8;
    std::vector<uint16_t> pixels(8, 0); // the display only borrows it
    pixels[5] = kBlue;
    screen.BackBuffer = reinterpret_cast<uint8_t*>(pixels.data());
    ASSERT_TRUE(SaveBackBufferPng(screen, Wide((folder / "screen.png").string())));
    ASSERT_TRUE(
        LoadImageFile(copy, &display_, Wide((folder / "screen.png").string()), ImageFit::Natural, 0, 0));
    EXPECT_EQ(copy.Width, 4);
    EXPECT_EQ(PixelAt(copy, 1, 1), kBlue);
    EXPECT_EQ(PixelAt(copy, 0, 0), 0);
}

} // namespace
} // namespace zeplo
