#include "ui/WindowProc.h"

#include "app/AppState.h"
#include "app/Settings.h"
#include "engine/PlayerEngine.h"
#include "platform/window/WindowMessages.h"
#include "ui/AppMessages.h"
#include "ui/PostedMessageFilter.h"
#include "ui/TimerIds.h"
#include "ui/VolumeKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zeplo {
namespace {

TEST(VolumeKeys, StepIsClampedToTheByteRange) {
    const struct {
        uint32_t current;
        int32_t delta;
        uint32_t expected;
    } cases[] = {
        {250, 10, 255}, {5, -10, 0}, {100, 10, 110},     {100, -10, 90},
        {255, 10, 255}, {0, -10, 0}, {0x1FFF0, 10, 250}, // only the low byte of the engine's volume word
                                                         // counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SteppedVolume(c.current, c.delta), c.expected) << c.current << " " << c.delta;
    }
}

TEST(PostedMessageFilter, TakesOnlyTheMessagesOtherProgramsMaySend) {
    const struct {
        uint32_t message;
        uint64_t wParam;
        bool accepted;
    } cases[] = {
        {MSG_BATTERY, 0, true},
        {MSG_SIGNAL_STRENGTH, 3, true},
        {MSG_OPERATOR, 0, true},
        {MSG_SOUND_PROFILE, 0, true},
        {MSG_STATUS_ICON_1, 1, true},
        {MSG_STATUS_ICON_2, 2, true},
        {MSG_SHOW_REQUEST, 0, true},
        {WM_CLOSE, 0, true},
        {WM_COMMAND, 101, true},
        {WM_COMMAND, 103, true},
        {WM_COMMAND, 100, false},
        {WM_COMMAND, 104, false},
        {WM_DESTROY, 0, false},
        {WM_TIMER, 1030, false},
        {WM_KEYDOWN, VK_F4, false},
        {WM_QUIT, 0, false},
        {0x2B11, 0, false},
        {0x8028, 0, false},
        {WM_WININICHANGE, 0x3002, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AcceptsPostedMessage({c.message, c.wParam, 0}), c.accepted) << std::hex << c.message;
    }
}

// The window procedure over a real window (SDL's dummy driver) and a settings store in a temporary
// configuration folder.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zeplo-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        window = std::make_unique<ApplicationWindow>();
        std::string error;
        ASSERT_TRUE(window->Window.Create("Zeplo", 480, 640, false, error)) << error;
        MainWindow = window.get();
        Settings = AppSettings{};
        CurrentView = ViewMode::FileList;
        WindowState = WindowProcState{};
        Drain();
    }
    void TearDown() override {
        MainWindow = nullptr;
        window->Window.Destroy();
        window.reset();
        std::filesystem::remove_all(config);
    }

    std::vector<Message> Drain() {
        std::vector<Message> got;
        Message m;
        while (window->Queue.GetWithin(m, 0) || m.message == WM_QUIT) {
            got.push_back(m);
            if (m.message == WM_QUIT) {
                break;
            }
        }
        return got;
    }
    static bool Has(const std::vector<Message>& messages, uint32_t message) {
        for (const Message& m : messages) {
            if (m.message == message) {
                return true;
            }
        }
        return false;
    }

    std::string config;
    std::unique_ptr<ApplicationWindow> window;
};

TEST_F(WindowProcTest, VolumeKeysStepStoreAndSaveTheVolume) {
    Settings.MusicVolume = 250;
    WindowProc(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(Settings.MusicVolume, 255u);
    Settings.MusicVolume = 0;
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings.MusicVolume, 255u) << "the new volume is saved at once";

    // With an engine the step starts from the engine's volume and ends there too.
    Player = PlayerEngine::Create();
    ASSERT_NE(Player, nullptr);
    Player->SetVolume(5);
    WindowProc(WM_KEYDOWN, VK_F7, 0);
    EXPECT_EQ(Player->GetVolume() & 0xFF, 0u);
    EXPECT_EQ(Settings.MusicVolume, 0u);
    PlayerEngine::Destroy(Player);
    Player = nullptr;
}

TEST_F(WindowProcTest, QuitTimerPostsCloseAndFirstShowTimerRunsOnce) {
    window->Queue.SetTimer(kTimerQuit, 0);
    WindowProc(WM_TIMER, kTimerQuit, 0);
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerQuit));
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_CLOSE);

    window->Queue.SetTimer(kTimerFirstShow, 0);
    WindowProc(WM_TIMER, kTimerFirstShow, 0);
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerFirstShow));
    EXPECT_FALSE(WindowState.FirstShow);
}

TEST_F(WindowProcTest, FocusLossStopsThePeriodicTimersButNotProgressAndFocusBackFadesInAgain) {
    for (const uint32_t id : {kTimerFrame, kTimerClock, kTimerProgress, kTimerDisplayOffBattery,
                              kTimerDisplayOffExternal, kTimerKeepAwake}) {
        window->Queue.SetTimer(id, 10000);
    }
    WindowProc(WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerFirstShow)) << "the first focus is the start's";
    WindowProc(WM_KILLFOCUS, 0, 0);
    for (const uint32_t id : {kTimerFrame, kTimerClock, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
        EXPECT_FALSE(window->Queue.TimerRunning(id)) << id;
    }
    EXPECT_TRUE(window->Queue.TimerRunning(kTimerProgress)) << "playback goes on in the background";
    EXPECT_TRUE(window->Queue.TimerRunning(kTimerKeepAwake));

    WindowState.FirstShow = false;
    WindowProc(WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(window->Queue.TimerRunning(kTimerFirstShow));
    Message m;
    EXPECT_FALSE(window->Queue.GetWithin(m, 40)) << "the fade-in waits 80 ms";
    ASSERT_TRUE(window->Queue.GetWithin(m, 500));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, kTimerFirstShow);
}

TEST_F(WindowProcTest, DisplayChangeClosesWithoutDebugOnAndF4QuitsOnlyWithDebugOn) {
    WindowProc(WM_WININICHANGE, 0x1234, 0);
    EXPECT_TRUE(Drain().empty()) << "other setting changes are ignored";

    WindowProc(WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(Has(Drain(), WM_QUIT)) << "without DebugOn F4 only hides the player";

    Settings.DebugOn = 1;
    WindowProc(WM_KEYDOWN, VK_F4, 0);
    auto got = Drain();
    ASSERT_TRUE(Has(got, WM_QUIT));
    EXPECT_EQ(got.back().wParam, 0u);

    WindowProc(WM_WININICHANGE, kSettingChangeDisplay, 0);
    EXPECT_FALSE(Has(Drain(), WM_QUIT)) << "with DebugOn the screen is laid out again";

    Settings.DebugOn = 0;
    WindowProc(WM_WININICHANGE, kSettingChangeDisplay, 0);
    EXPECT_TRUE(Has(Drain(), WM_QUIT));
    WindowProc(WM_CLOSE, 0, 0);
    got = Drain();
    ASSERT_TRUE(Has(got, WM_QUIT));
    EXPECT_EQ(got.back().wParam, 0u);
}

TEST_F(WindowProcTest, ApplicationKeyTogglesItsDisplayOffFlag) {
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    EXPECT_TRUE(WindowState.DisplayKeyOff);
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    EXPECT_FALSE(WindowState.DisplayKeyOff) << "the second press only re-arms it";
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    WindowProc(WM_KEYUP, VK_UP, 0);
    EXPECT_FALSE(WindowState.DisplayKeyOff) << "any other key-up clears it while the display is on";
}

} // namespace
} // namespace zeplo
