#include "gfx/Display.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/FileFramebuffer.h"
#include "platform/display/SdlDisplayTarget.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zeplo {
namespace {

// The renderer loads the system's GL driver, whose own allocations LeakSanitizer cannot trace; the
// Display's own memory is checked by the framebuffer tests.
#if defined(__SANITIZE_ADDRESS__)
using IgnoreDriverAllocations = __lsan::ScopedDisabler;
#else
struct IgnoreDriverAllocations {};
#endif

// SDL's offscreen video driver: a real window and renderer without a screen.
class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("Zeplo", 0, 0, 48, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        target_.Window = window_;
        environment_.ForcedPath = 2; // the offscreen driver is a screen only when asked for
        environment_.OpenWindowed = CreateSdlDisplay;
    }
    void TearDown() override {
        display_.Destroy();
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
    }

    IgnoreDriverAllocations ignore_;
    SDL_Window* window_ = nullptr;
    SdlDisplayTarget target_;
    DisplayEnvironment environment_;
    Display display_;
};

// What the window shows, as RGB565: the renderer's output where a GPU made one, else the window's
// surface, whatever its format.
std::vector<uint16_t> Shown(SDL_Window* window, int32_t& width, int32_t& height) {
    std::vector<uint16_t> shown;
    if (SDL_Renderer* renderer = SDL_GetRenderer(window); renderer != nullptr) {
        SDL_GetRendererOutputSize(renderer, &width, &height);
        shown.resize(static_cast<size_t>(width) * height);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), width * 2) != 0) {
            shown.clear();
        }
        return shown;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return shown;
    }
    width = surface->w;
    height = surface->h;
    shown.resize(static_cast<size_t>(width) * height);
    SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_RGB565, shown.data(), width * 2);
    return shown;
}

TEST_F(SdlDisplayTest, PresentPutsTheBackBufferOnTheWindowScaledToItsSize) {
    ASSERT_EQ(display_.Init(&target_, 2, environment_), 1)
        << std::string(display_.ErrorText().begin(), display_.ErrorText().end());
    EXPECT_EQ(display_.Mode, DisplayMode::DirectDraw);
    EXPECT_EQ(display_.Width, 48);
    EXPECT_EQ(display_.Height, 64);
    EXPECT_EQ(display_.FormatFlags, DisplayFormatRgb565);
    uint16_t* pixels = reinterpret_cast<uint16_t*>(display_.BackBuffer);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 48; ++x) {
            pixels[y * 48 + x] = PackRgb565(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 4), 0x80);
        }
    }
    ASSERT_EQ(display_.Present(), 1);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(Shown(window_, width, height), std::vector<uint16_t>(pixels, pixels + 48 * 64));
    EXPECT_EQ(display_.PresentedFrames, 1u);

    // A window manager that resizes the window leaves the back buffer as it was.
    SDL_SetWindowSize(window_, 96, 128);
    ASSERT_EQ(display_.Present(), 1);
    EXPECT_EQ(display_.Width, 48);
    const std::vector<uint16_t> scaled = Shown(window_, width, height);
    ASSERT_EQ(width, 96);
    ASSERT_EQ(scaled.size(), 96u * 128u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 63}, std::pair{20, 30}}) {
        EXPECT_EQ(scaled[(2 * y + 1) * 96 + 2 * x + 1], pixels[y * 48 + x]) << x << "," << y;
    }
}

TEST(FitFrame, KeepsTheAspectAndScalesByWholeFactorsWhereTheWindowAllows) {
    const struct {
        int32_t windowWidth, windowHeight;
        FramePlace place;
    } cases[] = {
        {240, 320, {0, 0, 240, 320}},     // its own size
        {480, 640, {0, 0, 480, 640}},     // twice, exactly
        {640, 720, {80, 40, 480, 640}},   // twice, bars on all sides
        {1000, 500, {380, 90, 240, 320}}, // wide but not twice as high: its own size
        {239, 320, {0, 0, 239, 319}},     // smaller: shrunk to fit, the width deciding
        {240, 100, {82, 0, 75, 100}},     // smaller: the height deciding
        {0, 320, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const FramePlace got = FitFrame(240, 320, c.windowWidth, c.windowHeight);
        EXPECT_EQ(std::make_tuple(got.X, got.Y, got.Width, got.Height),
                  std::make_tuple(c.place.X, c.place.Y, c.place.Width, c.place.Height))
            << c.windowWidth << "x" << c.windowHeight;
    }
}

// A window resized by hand shows the frame at its own aspect between black bars, each pixel an
// even square where the window allows a whole factor.
TEST_F(SdlDisplayTest, AResizedWindowKeepsTheFramesAspectBetweenBars) {
    ASSERT_EQ(display_.Init(&target_, 2, environment_), 1);
    uint16_t* pixels = reinterpret_cast<uint16_t*>(display_.BackBuffer);
    for (int32_t i = 0; i < 48 * 64; ++i) {
        pixels[i] = PackRgb565(0xF0, static_cast<uint8_t>(i % 251), 0x80); // never black
    }
    SDL_SetWindowSize(window_, 150, 128);
    ASSERT_EQ(display_.Present(), 1);
    int32_t width = 0;
    int32_t height = 0;
    const std::vector<uint16_t> shown = Shown(window_, width, height);
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(150, 128));
    // Twice as large, 96 wide from column 27.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{47, 63}, std::pair{20, 30}}) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 1}}) {
            EXPECT_EQ(shown[(2 * y + dy) * 150 + 27 + 2 * x + dx], pixels[y * 48 + x]) << x << "," << y;
        }
    }
    for (const int32_t x : {0, 26, 123, 149}) {
        EXPECT_EQ(shown[64 * 150 + x], 0) << "a bar at column " << x;
    }
}

TEST_F(SdlDisplayTest, WithoutAGpuTheWindowSurfaceIsUsedAndNoRendererIsMade) {
    ASSERT_EQ(display_.Init(&target_, 2, environment_), 1);
    if (std::string(display_.PathName()) == "SDL renderer") {
        GTEST_SKIP() << "this machine has a GPU";
    }
    EXPECT_STREQ(display_.PathName(), "SDL window surface");
    EXPECT_EQ(SDL_GetRenderer(window_), nullptr);
}

TEST_F(SdlDisplayTest, ReleasingAfterTheWindowIsGoneIsSafe) {
    ASSERT_EQ(display_.Init(&target_, 2, environment_), 1);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    EXPECT_EQ(display_.Destroy(), 1);
}

TEST_F(SdlDisplayTest, TheAutomaticChoiceTakesAnOffscreenWindowForNoScreen) {
    environment_.ForcedPath = 0;
    EXPECT_LT(display_.Init(&target_, 2, environment_), 0) << "no frame buffer either";
    EXPECT_EQ(display_.LastError, DisplayErrorNoScreen);

    test::FileFramebuffer framebuffer(24, 32);
    environment_.OpenFramebuffer = framebuffer.Environment().OpenFramebuffer;
    ASSERT_EQ(display_.Init(&target_, 2, environment_), 1);
    EXPECT_EQ(display_.Mode, DisplayMode::RawFrameBuffer) << "the frame buffer is tried next";
}

TEST_F(SdlDisplayTest, NoWindowOrAForeignTargetMeansNoScreen) {
    EXPECT_LT(display_.Init(nullptr, 2, environment_), 0);
    EXPECT_EQ(display_.LastError, DisplayErrorNoScreen);
    DisplayTarget foreign;
    EXPECT_LT(display_.Init(&foreign, 2, environment_), 0);
    EXPECT_EQ(display_.LastError, DisplayErrorNoScreen);
}

} // namespace
} // namespace zeplo
