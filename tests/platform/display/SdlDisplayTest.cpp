#include "gfx/Display.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/FileFramebuffer.h"
#include "platform/window/SdlDisplayTarget.h"
#include <SDL.h>
#include <gtest/gtest.h>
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

TEST_F(SdlDisplayTest, PresentPutsTheBackBufferOnTheWindow) {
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

    SDL_Renderer* renderer = SDL_GetRenderer(window_);
    ASSERT_NE(renderer, nullptr);
    std::vector<uint16_t> shown(48 * 64);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), 48 * 2), 0)
        << SDL_GetError();
    EXPECT_EQ(shown, std::vector<uint16_t>(pixels, pixels + 48 * 64));
    EXPECT_EQ(display_.PresentedFrames, 1u);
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
