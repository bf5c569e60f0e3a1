/*
 * Feeds argument lists to ParsePlatformOptions and checks the result, the PlatformOptions it fills
 * and the error text. Parse adds the program name that a real command line starts with. One test
 * also reads zeplo.sh from the source tree, because the script keeps its own copy of the list of
 * options that take a value and the two have to agree.
 */
#include "platform/options/PlatformOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zeplo {
namespace {

OptionsResult Parse(std::vector<const char*> args, PlatformOptions& out, std::string& error) {
    // The vector is taken by value so that the name can be put in front, at the place of argv[0].
    args.insert(args.begin(), "zeplo");
    return ParsePlatformOptions(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(PlatformOptions, DefaultsAndEveryOptionWithTheFolder) {
    PlatformOptions o;
    std::string error;
    ASSERT_EQ(Parse({}, o, error), OptionsResult::Run);
    EXPECT_EQ(o.ScreenWidth, 480);
    EXPECT_EQ(o.ScreenHeight, 640);
    EXPECT_FALSE(o.Fullscreen);
    EXPECT_EQ(o.RotationDegrees, 0);
    EXPECT_EQ(o.DisplayPath, DisplayPathChoice::Auto);
    EXPECT_TRUE(o.CommandLine.empty());

    // The folder stands between the options here: its position is free.
    ASSERT_EQ(Parse({"--screen", "320x320", "/music/Album Z", "--fullscreen", "--rotate", "270", "--display",
                     "fbdev:/dev/fb1"},
                    o, error),
              OptionsResult::Run)
        << error;
    EXPECT_EQ(o.ScreenWidth, 320);
    EXPECT_EQ(o.ScreenHeight, 320);
    EXPECT_TRUE(o.Fullscreen);
    EXPECT_EQ(o.RotationDegrees, 270);
    EXPECT_EQ(o.DisplayPath, DisplayPathChoice::Fbdev);
    EXPECT_EQ(o.FbDevice, "/dev/fb1");
    EXPECT_EQ(o.CommandLine, "/music/Album Z");

    ASSERT_EQ(Parse({"--display", "sdl"}, o, error), OptionsResult::Run);
    EXPECT_EQ(o.DisplayPath, DisplayPathChoice::Sdl);
    ASSERT_EQ(Parse({"--display", "fbdev"}, o, error), OptionsResult::Run);
    // o held "/dev/fb1" from the parse above, so this also shows that an old device does not
    // survive a new parse.
    EXPECT_EQ(o.FbDevice, "");
    // Help wins even after a folder that would be enough to run.
    EXPECT_EQ(Parse({"/a", "--help"}, o, error), OptionsResult::Help);
}

// ./zeplo.sh run decides whether a folder was given by skipping the options that take a value: its list
// must be the parser's, or `./zeplo.sh run --input DEV` would take DEV for the folder.
TEST(PlatformOptions, TheSetUpScriptSkipsExactlyTheOptionsThatTakeAValue) {
    std::ifstream script(ZEPLO_SOURCE_DIR "/zeplo.sh");
    ASSERT_TRUE(script);
    std::string line;
    std::vector<std::string> listed;
    while (std::getline(script, line)) {
        const size_t start = line.find("value_options=(");
        if (start != std::string::npos) {
            // 15 is the length of "value_options=(". For "value_options=(--a --b)" at column 0 the
            // bracket closes at 22, and 22 - 0 - 15 = 7 characters remain, "--a --b". The list has
            // to stay on one line of the script.
            std::istringstream words(line.substr(start + 15, line.find(')') - start - 15));
            for (std::string word; words >> word;) {
                listed.push_back(word);
            }
        }
    }
    // Compares the order too, so a new option goes to the same place in both lists.
    EXPECT_EQ(listed, std::vector<std::string>(std::begin(kValueOptions), std::end(kValueOptions)));
    for (const std::string& option : listed) {
        PlatformOptions o;
        std::string error;
        // A value that is bad for the option still belongs to it: it is never taken for the folder.
        EXPECT_NE(Parse({option.c_str(), "%"}, o, error), OptionsResult::Run) << option;
        // The message shows that the option took "%" as its value. An option that took none would
        // have left it to be the folder.
        EXPECT_EQ(error, "bad value for " + option + ": %");
    }
}

TEST(PlatformOptions, TheTouchPanelAndItsCalibration) {
    const struct {
        const char* value;
        uint8_t bits;
    } cases[] = {
        {"none", 0},
        {"swap-xy", kTouchSwapXY},
        {"invert-y,swap-xy", kTouchSwapXY | kTouchInvertY},
        {"invert-x,invert-y", kTouchInvertX | kTouchInvertY},
    };
    for (const auto& c : cases) {
        PlatformOptions o;
        std::string error;
        ASSERT_EQ(Parse({"--input", "/dev/input/event3", "--touch-calibration", c.value}, o, error),
                  OptionsResult::Run)
            << c.value << ": " << error;
        EXPECT_EQ(o.InputDevice, "/dev/input/event3");
        // The names set bits, so their order in the list makes no difference.
        EXPECT_EQ(o.TouchCalibration, c.bits) << c.value;
    }
}

TEST(PlatformOptions, UnknownOptionsAndBadValuesAreErrors) {
    // A value has to be good to its last character: "480x640x2" and "90deg" begin well and still
    // fail, as does the empty name after the comma in "swap-xy,". "10x10" has the right form but
    // is too small, and a second folder is refused.
    const std::vector<std::vector<const char*>> bad = {
        {"--volume", "3"},
        {"--screen"},
        {"--screen", "480"},
        {"--screen", "480x"},
        {"--screen", "ax640"},
        {"--screen", "-480x640"},
        {"--screen", "10x10"},
        {"--screen", "480x640x2"},
        {"--rotate", "45"},
        {"--rotate", "90deg"},
        {"--display", "x11"},
        {"--display", "fbdev:"},
        {"/one", "/two"},
        {"-x"},
        {"--input", "event3"},
        {"--touch-calibration", "rotate"},
        {"--touch-calibration", "swap-xy,"},
        {"--touch-calibration", ""},
    };
    for (const auto& args : bad) {
        PlatformOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), OptionsResult::Error) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlatformOptions, UsageNamesEveryOption) {
    const std::string usage = PlatformOptionsUsage();
    for (const char* option :
         {"--screen", "--fullscreen", "--rotate", "--display", "--input", "--touch-calibration", "--help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

} // namespace
} // namespace zeplo
