#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

enum class DisplayPathChoice : uint8_t { Auto, Sdl, Fbdev };

// What the platform layer was told on the command line. Parsed once in main, read by the window
// and the display backends.
struct PlatformOptions {
    int32_t ScreenWidth = 480;
    int32_t ScreenHeight = 640;
    bool Fullscreen = false;
    int32_t RotationDegrees = 0; // 0, 90, 180 or 270
    DisplayPathChoice DisplayPath = DisplayPathChoice::Auto;
    std::string FbDevice;         // empty: the backend's default (/dev/fb0)
    std::string InputDevice;      // the touch panel without a window system; empty: found by what it reports
    uint8_t TouchCalibration = 0; // kTouch* bits for panels mounted with swapped or inverted axes
    std::string CommandLine;      // the first non-option argument as given (file-system bytes): the folder
};

inline constexpr uint8_t kTouchSwapXY = 1;
inline constexpr uint8_t kTouchInvertX = 2;
inline constexpr uint8_t kTouchInvertY = 4;

// The options followed by a value; ./zeplo.sh skips them and their values when it looks for a folder.
inline constexpr std::string_view kValueOptions[] = {"--screen", "--rotate", "--display", "--input",
                                                     "--touch-calibration"};

enum class OptionsResult : uint8_t { Run, Help, Error };

// Parses argv (argv[0] is the program). On Error, error says what was wrong.
OptionsResult ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions& out,
                                   std::string& error);

// The text zeplo --help prints.
std::string PlatformOptionsUsage();

// The options of this run; the defaults until main stores the parsed ones.
const PlatformOptions& CurrentPlatformOptions();
void SetCurrentPlatformOptions(const PlatformOptions& options);

} // namespace zeplo
