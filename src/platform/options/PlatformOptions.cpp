/*
 * Turns the command line into one options record and keeps the copy that later readers share. The
 * main loop walks the arguments once: flags and the folder are taken directly, while an option
 * with a value also consumes the next argument and passes it to a small parser or check. A failed
 * check ends the parse with a message naming the option and its value. Parsing fills just the
 * caller's record, so the shared copy stays as it was until the caller stores a result.
 */
#include "platform/options/PlatformOptions.h"

#include "zeplo_help.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace zeplo {
namespace {

PlatformOptions current;

// The whole text must be one decimal number. from_chars takes no leading space or plus sign, and
// the end check refuses "90deg" even though 90 has already been written to out, so out means
// nothing after a false.
bool ParseInt(std::string_view text, int32_t& out) {
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseScreen(std::string_view text, int32_t& width, int32_t& height) {
    // In "800x480" the split is at 3, giving 800 and 480. A second x, as in "800x480x2", fails
    // because "480x2" is not a whole number.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    // Bounds keep a typo from asking SDL for a window it cannot make, and lParam's 16-bit halves hold it.
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 64 &&
           height >= 64 && width <= 8192 && height <= 8192;
}

bool ParseDisplay(std::string_view text, PlatformOptions& out) {
    if (text == "sdl") {
        out.DisplayPath = DisplayPathChoice::Sdl;
        return true;
    }
    if (text == "fbdev") {
        out.DisplayPath = DisplayPathChoice::Fbdev;
        return true;
    }
    // The prefix is 6 characters long, so "fbdev:" with no device after it is refused.
    if (text.starts_with("fbdev:") && text.size() > 6) {
        out.DisplayPath = DisplayPathChoice::Fbdev;
        out.FbDevice = std::string(text.substr(6));
        return true;
    }
    return false;
}

// A comma-separated list of swap-xy, invert-x and invert-y, or none.
bool ParseTouchCalibration(std::string_view text, uint8_t& bits) {
    // Starting from zero makes a repeated option replace the earlier bits instead of adding to
    // them.
    bits = 0;
    if (text == "none") {
        return true;
    }
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        if (word == "swap-xy") {
            bits |= kTouchSwapXY;
        } else if (word == "invert-x") {
            bits |= kTouchInvertX;
        } else if (word == "invert-y") {
            bits |= kTouchInvertY;
        } else {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
    // Reached with an empty value or after a trailing comma: "swap-xy," leaves nothing once the
    // comma is removed, and that is refused.
    return false;
}

} // namespace

OptionsResult ParsePlatformOptions(int argc, const char* const* argv, PlatformOptions& out,
                                   std::string& error) {
    // A reused record starts from the defaults. After Error or Help it may be partly filled.
    out = PlatformOptions{};
    bool haveCommandLine = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return OptionsResult::Help;
        }
        // "--" ends the options, so a folder whose name starts with "-" can still be given.
        if (arg == "--" && i + 1 < argc && !haveCommandLine) {
            out.CommandLine = argv[++i];
            haveCommandLine = true;
            continue;
        }
        // A lone "-" counts as a folder, not as an option.
        if (!arg.starts_with("-") || arg == "-") {
            if (haveCommandLine) {
                error = "more than one folder given: " + std::string(arg);
                return OptionsResult::Error;
            }
            out.CommandLine = std::string(arg);
            haveCommandLine = true;
            continue;
        }
        if (arg == "--fullscreen") {
            out.Fullscreen = true;
            continue;
        }
        const bool takesValue = std::ranges::find(kValueOptions, arg) != std::end(kValueOptions);
        if (!takesValue) {
            error = "unknown option " + std::string(arg);
            return OptionsResult::Error;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return OptionsResult::Error;
        }
        // The next argument is taken whatever it looks like: in "--input --fullscreen" the second
        // word is the value, and it fails for lack of a leading slash.
        const std::string_view value = argv[++i];
        bool ok = false;
        if (arg == "--screen") {
            ok = ParseScreen(value, out.ScreenWidth, out.ScreenHeight);
        } else if (arg == "--rotate") {
            ok = ParseInt(value, out.RotationDegrees) &&
                 (out.RotationDegrees == 0 || out.RotationDegrees == 90 || out.RotationDegrees == 180 ||
                  out.RotationDegrees == 270);
        } else if (arg == "--input") {
            out.InputDevice = std::string(value);
            ok = value.starts_with("/");
        } else if (arg == "--touch-calibration") {
            ok = ParseTouchCalibration(value, out.TouchCalibration);
        } else {
            // This branch serves --display, the one entry of kValueOptions not named above; a new
            // entry needs its own branch or it ends up here.
            ok = ParseDisplay(value, out);
        }
        if (!ok) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            return OptionsResult::Error;
        }
    }
    return OptionsResult::Run;
}

std::string PlatformOptionsUsage() {
    return kZeploHelp;
}

// The reference is to the shared object itself, so a later store shows through it. No lock guards
// it.
const PlatformOptions& CurrentPlatformOptions() {
    return current;
}

void SetCurrentPlatformOptions(const PlatformOptions& options) {
    current = options;
}

} // namespace zeplo
