/*
 * Checks how Display draws into a 16-bit frame buffer and how it decides which output path to use.
 * A FileFramebuffer plays the screen: its Environment is passed to Init, drawing goes into a
 * packed back buffer, and Present copies that into the file, where Contents reads it back. Path 1
 * is the frame buffer and path 2 the window. Orientation and platform options are process-wide, so
 * tests that change them put them back at the end.
 */
#include "platform/display/DisplayBackend.h"
#include "platform/display/FileFramebuffer.h"
#include "platform/options/PlatformOptions.h"
#include <cstring>
#include <gtest/gtest.h>

namespace zeplo {
namespace {

using test::FileFramebuffer;

void DrawPattern(Display& display) {
    uint16_t* pixels = reinterpret_cast<uint16_t*>(display.BackBuffer);
    for (int32_t i = 0; i < display.Width * display.Height; ++i) {
        // The top five bits are set, so no pixel is 0 and untouched memory can be told apart. As
        // 37 is odd, the low 11 bits differ for all 240 pixels of the screen used below.
        pixels[i] = static_cast<uint16_t>(0xF800 | (i * 37));
    }
}

struct LayoutCase {
    const char* Name;
    bool Rgb555;
    // In bytes: 24 pixels need 48, so 64 leaves 16 bytes of padding after each line.
    uint32_t LineLength; // 0: packed
    uint32_t YOffset;
};

TEST(FbdevDisplay, PresentsIntoTheMappedFrameBufferOfEveryLayout) {
    const LayoutCase cases[] = {
        {"packed RGB565", false, 0, 0},
        {"RGB565 with padded lines and a panned origin", false, 64, 3},
        {"RGB555", true, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        FileFramebuffer framebuffer(24, 10, c.Rgb555, c.LineLength, c.YOffset);
        Display display;
        ASSERT_EQ(display.Init(nullptr, 1, framebuffer.Environment()), 1) << c.Name;
        EXPECT_EQ(display.Mode, DisplayMode::RawFrameBuffer);
        EXPECT_EQ(display.Width, 24);
        EXPECT_EQ(display.Height, 10);
        EXPECT_EQ(display.FormatFlags, c.Rgb555 ? DisplayFormatRgb555 : DisplayFormatRgb565);
        EXPECT_EQ(display.FrameYStride, static_cast<int32_t>(framebuffer.Info().LineLength));
        // Drawing code always sees a packed back buffer.
        EXPECT_EQ(display.XStep, 2);
        // 24 pixels of 2 bytes, even where the screen's own lines are 64 bytes long; Present has
        // to bridge the two strides.
        EXPECT_EQ(display.YStep, 48);
        DrawPattern(display);
        ASSERT_EQ(display.Present(), 1);
        const std::vector<uint16_t> frame = framebuffer.Contents();
        const uint16_t* back = reinterpret_cast<const uint16_t*>(display.BackBuffer);
        for (uint32_t y = 0; y < 10; ++y) {
            for (uint32_t x = 0; x < 24; ++x) {
                const uint16_t v = back[y * 24 + x];
                // RGB555 keeps the five blue bits and moves the rest down by one, dropping the
                // lowest green bit. Pixel 1 is 0xF825 and becomes 0x7C05.
                const uint16_t expected = c.Rgb555 ? static_cast<uint16_t>((v & 0x1F) | ((v >> 6) << 5)) : v;
                ASSERT_EQ(framebuffer.PixelAt(frame, x, y), expected) << c.Name << " at " << x << "," << y;
            }
        }
        // Nothing outside the visible area is written.
        if (c.YOffset != 0) {
            // With the origin panned down three lines, the first word lies above the visible area.
            // The pattern has no zero pixel, so a stray write would show.
            EXPECT_EQ(frame[0], 0);
        }
    }
}

TEST(FbdevDisplay, RefusesFormatsAndGeometryItCannotDrive) {
    struct Case {
        const char* Name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*Spoil)(FramebufferInfo&);
    } cases[] = {
        {"32 bits per pixel", [](FramebufferInfo& i) { i.BitsPerPixel = 32; }},
        {"BGR565", [](FramebufferInfo& i) { std::swap(i.Red, i.Blue); }},
        {"visible area beyond the memory", [](FramebufferInfo& i) { i.Height += 1; }},
        {"lines shorter than the width", [](FramebufferInfo& i) { i.LineLength = i.Width; }},
    };
    for (const Case& c : cases) {
        FileFramebuffer framebuffer(16, 8);
        // Spoils the description after the 16 x 8 frame buffer was made, so one extra line no
        // longer fits its memory, and a line length of 16 bytes is half of what 16 pixels need.
        c.Spoil(framebuffer.Info());
        Display display;
        EXPECT_LT(display.Init(nullptr, 1, framebuffer.Environment()), 0) << c.Name;
        EXPECT_EQ(display.LastError, DisplayErrorNoScreen);
        EXPECT_FALSE(display.ErrorText().empty());
        // A refused Init must not leave a back buffer behind.
        EXPECT_EQ(display.BackBuffer, nullptr);
    }
    // A device node that does not exist.
    DisplayEnvironment environment;
    environment.ForcedPath = 1;
    environment.FramebufferDevice = "/nonexistent/fb9";
    // Uses the real device code, not the file, so the error of the failed open comes back as a
    // negative errno.
    environment.OpenFramebuffer = [](const std::string& device) {
        return CreateFbdevDisplay(device, CreateLinuxFramebufferDevice());
    };
    Display display;
    EXPECT_EQ(display.Init(nullptr, 1, environment), -ENOENT);
    EXPECT_NE(display.ErrorText().find(u"/nonexistent/fb9"), std::u16string::npos);
}

TEST(FbdevDisplay, SuspendedDisplayLeavesTheScreenAlone) {
    FileFramebuffer framebuffer(8, 4);
    Display display;
    ASSERT_EQ(display.Init(nullptr, 1, framebuffer.Environment()), 1);
    display.Clear(0x11);
    ASSERT_EQ(display.Present(), 1);
    EXPECT_EQ(display.Suspend(), 1);
    // Clearing still works while suspended because it touches only the back buffer; BeginDraw and
    // Present answer 0, neither success nor a negative error.
    display.Clear(0x22);
    EXPECT_EQ(display.BeginDraw(), 0);
    EXPECT_EQ(display.Present(), 0);
    EXPECT_EQ(display.LastError, DisplayErrorSuspended);
    // Clear fills both bytes of a pixel, so 0x11 reads back as 0x1111. The 0x22 must not have
    // arrived yet.
    EXPECT_EQ(framebuffer.Contents()[0], 0x1111);
    // The picture drawn meanwhile appears with the next present after resuming.
    EXPECT_EQ(display.Resume(), 1);
    EXPECT_EQ(display.BeginDraw(), 1);
    ASSERT_EQ(display.Present(), 1);
    EXPECT_EQ(framebuffer.Contents()[0], 0x2222);
    EXPECT_EQ(display.Destroy(), 1);
    EXPECT_EQ(display.BackBuffer, nullptr);
    // After Destroy, Present does nothing and answers 0, as it does while suspended.
    EXPECT_EQ(display.Present(), 0);
}

// Records which paths Init tries, in order; path 1 answers from the file, path 2 may refuse.
struct PathLog {
    std::vector<int32_t> Tried;
};

// The returned environment refers to framebuffer and log, so both must outlive it.
DisplayEnvironment LoggingEnvironment(FileFramebuffer& framebuffer, PathLog& log, bool sdlWorks) {
    DisplayEnvironment environment = framebuffer.Environment();
    environment.ForcedPath = 0;
    // Copied before the member is replaced; the new function would otherwise end up calling
    // itself.
    auto openFramebuffer = environment.OpenFramebuffer;
    environment.OpenFramebuffer = [&log, openFramebuffer](const std::string& device) {
        log.Tried.push_back(1);
        return openFramebuffer(device);
    };
    environment.OpenWindowed = [&log, &framebuffer,
                                sdlWorks](DisplayTarget*) -> std::unique_ptr<DisplayBackend> {
        log.Tried.push_back(2);
        // A second framebuffer backend stands in for a working SDL path.
        return sdlWorks ? framebuffer.Environment().OpenFramebuffer("") : nullptr;
    };
    return environment;
}

TEST(FbdevDisplay, DeviceNamesAndForcedPathsChooseThePath) {
    // Forced 0 means no path is forced, and Tried lists the paths in the order Init must open
    // them. With 2 preferred and the window refusing, that is 2 and then 1; a forced path is tried
    // alone, and an unknown preferred one opens nothing.
    struct Case {
        const char* Name;
        std::u16string Oem;
        int32_t Preferred;
        int32_t Forced;
        bool SdlWorks;
        std::vector<int32_t> Tried;
        DisplayMode Mode;
    } cases[] = {
        {"window path first", u"Pinephone", 2, 0, true, {2}, DisplayMode::DirectDraw},
        {"falls back to the frame buffer", u"", 2, 0, false, {2, 1}, DisplayMode::RawFrameBuffer},
        {"Kaiser in any case prefers the frame buffer",
         u"kAISER",
         2,
         0,
         true,
         {1},
         DisplayMode::RawFrameBuffer},
        {"P3050", u"P3050", 2, 0, true, {1}, DisplayMode::RawFrameBuffer},
        {"only whole names count", u"Kaiser2", 2, 0, true, {2}, DisplayMode::DirectDraw},
        {"forced window path does not fall back", u"", 1, 2, false, {2}, DisplayMode::None},
        {"forced frame buffer beats the device list",
         u"Polaris",
         2,
         1,
         true,
         {1},
         DisplayMode::RawFrameBuffer},
        {"unknown preferred path", u"", 3, 0, true, {}, DisplayMode::None},
    };
    for (const Case& c : cases) {
        FileFramebuffer framebuffer(8, 4);
        PathLog log;
        // LoggingEnvironment sets ForcedPath to 0, so the case's own values have to be filled in
        // after it.
        DisplayEnvironment environment = LoggingEnvironment(framebuffer, log, c.SdlWorks);
        environment.OemText = c.Oem;
        environment.ForcedPath = c.Forced;
        Display display;
        const int32_t result = display.Init(nullptr, c.Preferred, environment);
        EXPECT_EQ(log.Tried, c.Tried) << c.Name;
        // The mode follows the path that was taken, not the backend behind it: path 2 reports
        // DirectDraw although a frame buffer backend answers here.
        EXPECT_EQ(display.Mode, c.Mode) << c.Name;
        // Init returns 1 exactly when a path was found, so result and mode must agree.
        EXPECT_EQ(result == 1, c.Mode != DisplayMode::None) << c.Name;
    }
}

TEST(FbdevDisplay, CommandLineOrientationReachesGetDisplayOrientation) {
    FileFramebuffer framebuffer(8, 4);
    DisplayEnvironment environment = framebuffer.Environment();
    // Init passes this on to the process-wide orientation that GetDisplayOrientation reads.
    environment.Orientation = OrientationFromDegrees(270);
    Display display;
    ASSERT_EQ(display.Init(nullptr, 1, environment), 1);
    EXPECT_EQ(GetDisplayOrientation(), DMDO_270);
    // 3 is not accepted as an orientation and falls back to DMDO_0, which also leaves the default
    // in place for later tests.
    SetDisplayOrientation(3);
    EXPECT_EQ(GetDisplayOrientation(), DMDO_0);
    // An angle that is not a quarter turn gives -1.
    EXPECT_EQ(OrientationFromDegrees(45), -1);
}

TEST(FbdevDisplay, CommandLineOptionsDriveTheSystemEnvironment) {
    // Kept so that the options can be put back. The checks below use EXPECT_, which carries on
    // after a failure, so the restoring lines are reached.
    const PlatformOptions saved = CurrentPlatformOptions();
    PlatformOptions options = saved;
    options.DisplayPath = DisplayPathChoice::Fbdev;
    options.FbDevice = "/nonexistent/fb7";
    options.RotationDegrees = 90;
    SetCurrentPlatformOptions(options);
    Display display;
    // Forced to the frame buffer, so the window path is not tried even though it is preferred.
    EXPECT_EQ(display.Init(nullptr, 2), -ENOENT);
    EXPECT_NE(display.ErrorText().find(u"/nonexistent/fb7"), std::u16string::npos);
    // The orientation is applied even though Init failed to open the device.
    EXPECT_EQ(GetDisplayOrientation(), DMDO_90);
    SetCurrentPlatformOptions(saved);
    SetDisplayOrientation(DMDO_0);
}

TEST(FrameLayout, ReversedStrideIsAddressedFromTheOtherEnd) {
    static uint8_t memory[240 * 320 * 2];
    // Points at the last of 240 lines of 640 bytes. Moving along x steps back one line and moving
    // along y steps forward one pixel, so the picture lies on its side and runs backwards.
    uint8_t* start = memory + 640 * 239;
    FrameLayout layout{start, 240, 320, -640, 2, 16, 0x80};
    NormaliseFrameLayout(layout);
    EXPECT_EQ(layout.XStride, 2);
    EXPECT_EQ(layout.YStride, 640);
    EXPECT_EQ(layout.Width, 320);
    EXPECT_EQ(layout.Height, 240);
    // The 240 steps of -640 reach 239 lines back, so the lowest address is the start of the
    // memory. The axes are then swapped, making the 2-byte step the x stride and the size 320 x
    // 240.
    EXPECT_EQ(layout.FrameBuffer, start - 640 * 239);

    // A packed copy then lands pixel (x, y) at x * 2 + y * 640 of the memory.
    std::vector<uint16_t> picture(320 * 240);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<uint16_t>(i);
    }
    CopyToFrame(picture.data(), layout);
    uint16_t at;
    std::memcpy(&at, memory + 5 * 2 + 7 * 640, 2);
    // Pixel (5, 7) has index 7 * 320 + 5 = 2245 and lands at byte 7 * 640 + 10 = 4490.
    EXPECT_EQ(at, picture[7 * 320 + 5]);

    // A layout whose x stride is already the 2-byte step keeps its axes, so the width stays 240.
    FrameLayout forward{memory, 240, 320, 2, 480, 16, 0x80};
    NormaliseFrameLayout(forward);
    EXPECT_EQ(forward.Width, 240);
    EXPECT_EQ(forward.XStride, 2);
}

} // namespace
} // namespace zeplo
