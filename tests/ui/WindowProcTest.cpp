/*
 * Checks how window messages become actions of the player, first through two plain functions (the
 * volume step and the filter for posted messages) and then through WindowProc itself. The fixture
 * opens a window on SDL's dummy drivers and puts one recorder in the place of the playback,
 * screen, touch, telephony and phone status parts, while the message queue, the timers, the power
 * manager and the display stay real. A test calls WindowProc directly and then compares the
 * recorded calls, drains the queue, or reads the timers and the program-wide records. Parts,
 * MainWindow, MainDisplay and Settings are such records, so SetUp has to fill them before a
 * message is sent and TearDown clears up after it.
 */
#include "ui/WindowProc.h"

#include "app/ApplicationHooks.h"
#include "device/PhoneStatus.h"
#include "device/PowerManager.h"
#include "device/Telephony.h"
#include "engine/EngineApi.h"
#include "gfx/Display.h"
#include "gfx/DisplayOrientation.h"
#include "library/PlayOrder.h"
#include "library/PlayQueue.h"
#include "platform/display/DisplayBackend.h"
#include "platform/files/TempFolder.h"
#include "platform/power/DisplayPower.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppMessages.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "support/ProgramRecords.h"
#include "ui/FramePacing.h"
#include "ui/PostedMessageFilter.h"
#include "ui/Screens.h"
#include "ui/TouchInput.h"
#include "ui/UiState.h"
#include "ui/VolumeKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace zeplo {
namespace {

// The step saturates instead of wrapping: 250 + 10 would be 260 and gives 255, and 5 - 10 gives 0.
// In the last case 0x1FFF0 is cut to its low byte 0xF0 = 240 before the step, hence 250.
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

// The table walks the edges of what is let in: commands 101 and 103 pass while their neighbours
// 100 and 104 do not, and for the display turn 1 and 4 pass while 3, which lies between them, is
// refused. Timer, key, destroy and quit messages are refused although the window procedure handles
// some of them itself.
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
        {MSG_TURN_DISPLAY, 1, true},
        {MSG_OPEN_REQUEST, 0, false}, // a hand-over without its path
        {MSG_TURN_DISPLAY, 4, true},
        {MSG_TURN_DISPLAY, 3, false}, // no orientation code
        {0x8F11, 1, true},            // drives the simulated phone line
        {0x8F10, 1, false},           // a line's own call event
    };
    for (const auto& c : cases) {
        // The text is left out here, so it is empty in each row; this is what makes
        // MSG_OPEN_REQUEST fail in the table and pass below.
        EXPECT_EQ(AcceptsPostedMessage({c.message, c.wParam, 0}), c.accepted) << std::hex << c.message;
    }
    // Only the hand-over carries a text, and only an absolute path.
    EXPECT_TRUE(AcceptsPostedMessage({MSG_OPEN_REQUEST, 0, 0, "/music/Album"}));
    // One refusal for a relative path and one for a path with a NUL inside. The explicit length 9
    // (6 characters, the NUL, 2 more) is needed because a string built from the literal alone
    // would end at the NUL and read as the valid path /music.
    EXPECT_FALSE(AcceptsPostedMessage({MSG_OPEN_REQUEST, 0, 0, "music/Album"}));
    EXPECT_FALSE(AcceptsPostedMessage({MSG_OPEN_REQUEST, 0, 0, std::string("/music\0/x", 9)}));
    // MSG_BATTERY passes without a text, so it is the text alone that gets this one refused.
    EXPECT_FALSE(AcceptsPostedMessage({MSG_BATTERY, 50, 0, "/music"}));
}

// Every part the window procedure drives, writing down what it was asked. The power manager is the
// real one of this build, so the timers it sets and kills are the program's.
class RecordingParts final : public PlayQueue,
                             public Screens,
                             public TouchInput,
                             public Telephony,
                             public PhoneStatus {
public:
    // One list for all the interfaces, so a comparison checks the order of calls across parts too,
    // such as a track change before the redraw that follows it.
    std::vector<std::string> Calls;

    void TogglePause() override { Calls.emplace_back("TogglePause"); }
    void NextTrack() override { Calls.emplace_back("NextTrack"); }
    void PreviousTrack() override { Calls.emplace_back("PreviousTrack"); }
    void ProgressTick() override { // a second goes by
        Calls.emplace_back("ProgressTick");
        ++PositionSeconds;
    }
    void PlaybackStopped(int64_t reason) override { Calls.push_back("Stopped " + std::to_string(reason)); }
    void TrackAdvanced() override { Calls.emplace_back("TrackAdvanced"); }
    void PlaybackPlaying() override { Calls.emplace_back("Playing"); }
    void PlayStream(const std::u16string&) override { Calls.emplace_back("PlayStream"); }
    void StreamTitle() override { Calls.emplace_back("StreamTitle"); }
    // Questions are answered with a fixed false and leave no entry in Calls, so the expected lists
    // cannot tell whether they were asked. The same goes for Initialize below.
    bool IsPlaying() override { return false; }
    bool PauseForCall() override { return false; }
    void ResumeAfterCall() override { Calls.emplace_back("ResumeAfterCall"); }
    void LayoutScreen() override { Calls.emplace_back("LayoutScreen"); }
    void ComposeScreen() override { Calls.emplace_back("ComposeScreen"); }
    void RenderFrame() override { Calls.emplace_back("RenderFrame"); }
    void RequestRedraw() override { Calls.emplace_back("RequestRedraw"); }
    void UpdateClock() override { Calls.emplace_back("UpdateClock"); }
    void ScrollFileListByKey(int32_t delta) override {
        Calls.push_back("ScrollFileList " + std::to_string(delta));
    }
    void ScrollTrackListByKey(int32_t delta) override {
        Calls.push_back("ScrollTrackList " + std::to_string(delta));
    }
    void EndKeyScrolling() override { Calls.emplace_back("EndKeyScrolling"); }
    void OnPress(int32_t x, int32_t y) override { Point("Press", x, y); }
    void OnMove(int32_t x, int32_t y) override { Point("Move", x, y); }
    void OnRelease(int32_t x, int32_t y) override { Point("Release", x, y); }
    uint32_t Initialize() override { return 0; }
    void Shutdown() override { Calls.emplace_back("TelephonyShutdown"); }
    void Restart() override { Calls.emplace_back("TelephonyRestart"); }
    void UpdateOperator() override { Calls.emplace_back("UpdateOperator"); }
    void ReadStatusIcons() override { Calls.emplace_back("ReadStatusIcons"); }
    void ReadSignalStrength() override { Calls.emplace_back("ReadSignalStrength"); }
    // The parameter holds one byte, so a message value of 0x103 arrives as 3. std::to_string takes
    // the byte as an int and writes it as a number, not as a character.
    void UpdateSignalStrength(uint8_t level) override { Calls.push_back("Signal " + std::to_string(level)); }
    void ReadProfileMode() override { Calls.emplace_back("ReadProfileMode"); }
    void SetStatusIcon(int32_t slot, uint8_t icon) override {
        Calls.push_back("Icon " + std::to_string(slot) + " " + std::to_string(icon));
    }

private:
    void Point(const char* what, int32_t x, int32_t y) {
        Calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

// RecordShutdown is a free function with no object of its own, so it finds the running test's
// recorder through this pointer. It is valid only between SetUp and TearDown.
RecordingParts* Recorder = nullptr;

// Only notes the call and reports success. Nothing is torn down, so a test can send WM_CLOSE or
// WM_DESTROY and go on using the same window and parts.
bool RecordShutdown() {
    Recorder->Calls.emplace_back("Shutdown");
    return true;
}

// The window procedure over a real window (SDL's dummy driver) and a settings store in a temporary
// configuration folder.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // By the XDG rules an empty XDG_CONFIG_HOME counts as unset, so without a temporary folder
        // the settings could end up in the user's own configuration. A failed assertion here ends
        // SetUp and keeps the test body from running.
        ASSERT_FALSE(config.Native().empty());
        setenv("XDG_CONFIG_HOME", config.Native().c_str(), 1);
        // SDL picks its drivers when its subsystems start, so both names must be in the
        // environment before the window is created.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        window = std::make_unique<ApplicationWindow>(CreateSdlWindow());
        std::string error;
        ASSERT_TRUE(window->Window.Create("Zeplo", 480, 640, false, error)) << error;
        MainWindow = window.get();
        ResetProgramRecords();
        // The manager is given the window's own queue, which is why tests can look up its timers
        // with window->Queue.TimerRunning.
        power = CreatePowerManager(window->Queue, ApplicationDeviceHooks(), SystemPowerEnvironment());
        Recorder = &parts;
        // The one recorder converts to each of its five base classes and fills five places; only
        // the power manager is a separate, real object.
        Parts = ShellParts{&parts, &parts, &parts, power.get(), &parts, &parts, RecordShutdown};
        DisplayEnvironment screen;
        screen.ForcedPath = 2;
        screen.OpenWindowed = CreateSdlDisplay;
        ASSERT_EQ(display.Init(window->Window.Target(), 2, screen), 1);
        MainDisplay = &display;
        // Opening the window and the display may leave notices in the queue. They are thrown away
        // so that a test which counts messages, or expects none, sees just those it caused.
        Drain();
    }
    void TearDown() override {
        // The pointer goes before the object it points to, and likewise MainWindow before the
        // window below. The display is destroyed before the window because it was set up on that
        // window's target.
        MainDisplay = nullptr;
        display.Destroy();
        ResetProgramRecords();
        Recorder = nullptr;
        MainWindow = nullptr;
        window->Window.Destroy();
        window.reset();
        // Settings saved but not yet written must not land in the folder after it is gone.
        RegistryReload();
    }

    // Takes what is waiting without blocking. WM_QUIT is collected whether GetWithin returns true
    // or false for it, and the loop stops there, so a quit is the last entry and tests can read it
    // with got.back().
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

    // Members are destroyed in reverse order, so the folder, declared first, outlives everything
    // that may still use it.
    test::TempFolder config;
    std::unique_ptr<ApplicationWindow> window;
    RecordingParts parts;
    std::unique_ptr<PowerManager> power;
    Display display;
};

TEST_F(WindowProcTest, VolumeKeysStepStoreAndSaveTheVolume) {
    Settings.MusicVolume = 250;
    WindowProc(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(Settings.MusicVolume, 255u);
    // The field in memory is spoiled on purpose: the 255 read after LoadSettings can then only
    // come from the store.
    Settings.MusicVolume = 0;
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings.MusicVolume, 255u) << "the new volume is saved at once";

    // Before anything has played the engine has no output and reads its volume as 0: the step
    // starts from the stored volume, so the keys never mute a player that has not started.
    Player = PlayerEngineCreate();
    ASSERT_NE(Player, nullptr);
    Settings.MusicVolume = 100;
    PlayerEngineSetVolume(Player, 100);
    WindowProc(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(Settings.MusicVolume, 110u);
    // The first step down gives 110 - 10 = 100, the second 90, so each press starts from what the
    // one before it stored.
    WindowProc(WM_KEYDOWN, VK_F7, 0);
    WindowProc(WM_KEYDOWN, VK_F7, 0);
    EXPECT_EQ(Settings.MusicVolume, 90u);

    // While a track plays the step starts from the output's volume and ends there too.
    ASSERT_NE(PlayerEngineOpen(Player, u"" ZEPLO_SOURCE_DIR "/tests/fixtures/audio/pcm16.wav"), 0);
    ASSERT_NE(PlayerEnginePlay(Player), 0);
    uint32_t outputBytes = 0;
    // The output opens some time after the play call returns, so its buffer size is polled until
    // it is no longer 0, for 200 rounds of 5 ms or about a second at most.
    for (int i = 0; i < 200 && outputBytes == 0; ++i) {
        uint32_t unused[3] = {};
        PlayerEngineGetBufferStatus(Player, &outputBytes, &unused[0], &unused[1], &unused[2]);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(outputBytes, 0u) << "the output opened";
    // The engine is moved to 200 while the stored volume is still 90. A step from the stored value
    // would give 100, so the 210 below shows that it started from the engine.
    PlayerEngineSetVolume(Player, 200);
    WindowProc(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(PlayerEngineGetVolume(Player), 210u);
    EXPECT_EQ(Settings.MusicVolume, 210u);
    // Player is program-wide and read by the window procedure, so it is set to null together with
    // the engine's end and later tests start without a player.
    PlayerEngineDestroy(Player);
    Player = nullptr;
}

TEST_F(WindowProcTest, QuitTimerPostsCloseAndFirstShowTimerRunsOnce) {
    // The interval is 0, so a timer left running could add a WM_TIMER to the queue. Finding
    // exactly one message after the handler shows both that the timer was killed and that the
    // close was posted once.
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
    // All six run at 10 seconds, far longer than the test takes, so none of them fires and a timer
    // that is gone can only have been killed.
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

    // Puts the window in the state after its first display. With the flag cleared and the focus
    // lost before, the focus now arms the fade-in timer.
    WindowState.FirstShow = false;
    WindowProc(WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(window->Queue.TimerRunning(kTimerFirstShow));
    // The window system's own notices of the window shown again may come first.
    Message m;
    // Waits for 40 ms of silence, half of the delay of 80 ms; a notice from the window system
    // starts the wait anew. A timer message within this loop would mean that the fade started too
    // early.
    while (window->Queue.GetWithin(m, 40)) {
        EXPECT_NE(m.message, WM_TIMER) << "the fade-in waits 80 ms";
    }
    // Passes over further notices until a timer message comes. The progress and keep-awake timers
    // still run but are not due for seconds, so the first one has to be the fade-in.
    do {
        ASSERT_TRUE(window->Queue.GetWithin(m, 500));
    } while (m.message != WM_TIMER);
    EXPECT_EQ(m.wParam, kTimerFirstShow);
}

TEST_F(WindowProcTest, F4QuitsOnlyWithDebugOn) {
    WindowProc(WM_KEYDOWN, VK_F4, 0);
    EXPECT_FALSE(Has(Drain(), WM_QUIT)) << "without DebugOn F4 only hides the player";

    Settings.DebugOn = 1;
    WindowProc(WM_KEYDOWN, VK_F4, 0);
    auto got = Drain();
    ASSERT_TRUE(Has(got, WM_QUIT));
    // The wParam of WM_QUIT is the exit code, so both ways out, F4 here and WM_CLOSE below, must
    // end with 0.
    EXPECT_EQ(got.back().wParam, 0u);
    WindowProc(WM_CLOSE, 0, 0);
    got = Drain();
    ASSERT_TRUE(Has(got, WM_QUIT));
    EXPECT_EQ(got.back().wParam, 0u);
}

// A turn of the display while a track plays, with DebugOn 0 or 1: the screen is laid out again for
// the new orientation, pointers follow it, and the music plays on.
TEST_F(WindowProcTest, TurningTheDisplayLaysTheScreenOutAgainAndKeepsPlaying) {
    WindowProc(WM_WININICHANGE, 0x1234, 0);
    EXPECT_TRUE(Drain().empty()) << "other setting changes are ignored";
    EXPECT_TRUE(parts.Calls.empty());

    Player = PlayerEngineCreate();
    ASSERT_NE(Player, nullptr);
    ASSERT_NE(PlayerEngineOpen(Player, u"" ZEPLO_SOURCE_DIR "/tests/fixtures/audio/pcm16.wav"), 0);
    ASSERT_NE(PlayerEnginePlay(Player), 0);
    for (const int32_t debug : {0, 1}) {
        SCOPED_TRACE(debug);
        Settings.DebugOn = debug;
        // Turned and then turned back, so the second DebugOn value starts from the same upright
        // screen as the first.
        for (const uint64_t orientation : {1u, 0u}) {
            parts.Calls.clear();
            // The dummy video driver reports no orientation, so the request stands for the turn.
            WindowProc(MSG_TURN_DISPLAY, orientation, 0);
            EXPECT_EQ(ScreenMetrics.Rotation, orientation);
            EXPECT_EQ(GetDisplayOrientation(), static_cast<int32_t>(orientation));
            // The call is searched for rather than the whole list compared, since a turn may
            // involve other parts as well. What counts is that the layout ran and the shutdown did
            // not.
            EXPECT_NE(std::find(parts.Calls.begin(), parts.Calls.end(), "LayoutScreen"), parts.Calls.end());
            EXPECT_EQ(std::find(parts.Calls.begin(), parts.Calls.end(), "Shutdown"), parts.Calls.end());
            EXPECT_FALSE(Has(Drain(), WM_QUIT));
            // Starting is accepted as well as Playing because the output may still be opening when
            // the status is read. Either one means that the turn did not stop the track.
            const PlayerStatus status = PlayerEngineGetStatus(Player);
            EXPECT_TRUE(status == PlayerStatus::Playing || status == PlayerStatus::Starting)
                << static_cast<int>(status);
        }
    }
    PlayerEngineDestroy(Player);
    Player = nullptr;
    // The orientation is not part of the fixture, so it is left upright for the tests that follow.
    SetDisplayOrientation(DMDO_0);
}

TEST_F(WindowProcTest, ApplicationKeyTogglesItsDisplayOffFlag) {
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    EXPECT_TRUE(WindowState.DisplayKeyOff);
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    EXPECT_FALSE(WindowState.DisplayKeyOff) << "the second press only re-arms it";
    // The second press had cleared the flag, so this third one raises it again; otherwise the
    // other key would have nothing to clear.
    WindowProc(WM_KEYUP, VK_APP_KEY_C3, 0);
    WindowProc(WM_KEYUP, VK_UP, 0);
    EXPECT_FALSE(WindowState.DisplayKeyOff) << "any other key-up clears it while the display is on";
}

// Each row sends one message and compares the full list of calls in order. Most handled messages
// end with RequestRedraw; the frame, clock, progress and telephony timers, the engine levels, the
// show and capture requests, and close and destroy do not. Command 104 and Return in the file list
// reach no part and still redraw.
TEST_F(WindowProcTest, MessagesReachThePartThatOwnsThem) {
    const struct {
        ViewMode view;
        uint32_t message;
        uint64_t wParam;
        // For the mouse, x is in the low 16 bits and y in the high 16, so 10 | (20 << 16) is the
        // point 10,20. Both are read unsigned: 0xFFFF gives 65535, not -1. For a key, bit 30 marks
        // a repeat of a held key, and the right arrow with it set still goes to the next track.
        int64_t lParam;
        std::vector<std::string> calls;
    } cases[] = {
        {ViewMode::FileList, WM_TIMER, kTimerFrame, 0, {"RenderFrame"}},
        {ViewMode::FileList, WM_TIMER, kTimerClock, 0, {"UpdateClock"}},
        {ViewMode::FileList, WM_TIMER, kTimerProgress, 0, {"ProgressTick"}},
        {ViewMode::FileList, WM_TIMER, kTimerResumeAfterCall, 0, {"ResumeAfterCall", "RequestRedraw"}},
        {ViewMode::FileList, WM_TIMER, kTimerTelephonyRestart, 0, {"TelephonyRestart"}},
        {ViewMode::FileList, WM_TIMER, kTimerFirstShow, 0, {"ComposeScreen", "RequestRedraw"}},
        {ViewMode::FileList, WM_COMMAND, CMD_TOGGLE_PAUSE, 0, {"TogglePause", "RequestRedraw"}},
        {ViewMode::FileList, WM_COMMAND, CMD_NEXT_TRACK, 0, {"NextTrack", "RequestRedraw"}},
        {ViewMode::FileList, WM_COMMAND, CMD_PREVIOUS_TRACK, 0, {"PreviousTrack", "RequestRedraw"}},
        {ViewMode::FileList, WM_COMMAND, 104, 0, {"RequestRedraw"}},
        {ViewMode::FileList, MSG_ENGINE_STATUS, 0, 0, {"Stopped 0", "RequestRedraw"}},
        {ViewMode::FileList, MSG_ENGINE_STATUS, 0, kStoppedNoOutput, {"Stopped 2", "RequestRedraw"}},
        {ViewMode::NowPlaying, MSG_ENGINE_TRACK, 0, 0, {"TrackAdvanced", "RequestRedraw"}},
        {ViewMode::FileList, MSG_ENGINE_STATUS, 1, 0, {"Playing", "RequestRedraw"}},
        {ViewMode::FileList, MSG_STREAM_TITLE, 0, 0, {"StreamTitle", "RequestRedraw"}},
        {ViewMode::FileList, MSG_ENGINE_STATUS, 3, 0, {"RequestRedraw"}},
        {ViewMode::FileList, MSG_ENGINE_LEVELS, 0, 0, {}},
        {ViewMode::FileList, WM_KEYDOWN, VK_UP, 0, {"ScrollFileList -34", "RequestRedraw"}},
        {ViewMode::FileList, WM_KEYDOWN, VK_DOWN, 0, {"ScrollFileList 34", "RequestRedraw"}},
        {ViewMode::AlbumList, WM_KEYDOWN, VK_DOWN, 0, {"RequestRedraw"}},
        {ViewMode::NowPlaying, WM_KEYDOWN, VK_UP, 0, {"ScrollTrackList -34", "RequestRedraw"}},
        {ViewMode::NowPlaying, WM_KEYDOWN, VK_LEFT, 0, {"PreviousTrack", "RequestRedraw"}},
        {ViewMode::NowPlaying, WM_KEYDOWN, VK_RIGHT, int64_t{1} << 30, {"NextTrack", "RequestRedraw"}},
        {ViewMode::NowPlaying, WM_KEYDOWN, VK_RETURN, 0, {"TogglePause", "RequestRedraw"}},
        {ViewMode::FileList, WM_KEYDOWN, VK_RETURN, 0, {"RequestRedraw"}},
        {ViewMode::FileList, WM_KEYUP, VK_UP, 0, {"EndKeyScrolling", "RequestRedraw"}},
        {ViewMode::FileList, WM_LBUTTONDOWN, 0, 10 | (20 << 16), {"Press 10,20", "RequestRedraw"}},
        {ViewMode::FileList, WM_MOUSEMOVE, 0, 0xFFFF | (0xFFFF << 16), {"Move 65535,65535", "RequestRedraw"}},
        {ViewMode::FileList, WM_LBUTTONUP, 0, 300 | (400 << 16), {"Release 300,400", "RequestRedraw"}},
        {ViewMode::FileList, MSG_SIGNAL_STRENGTH, 0x103, 0, {"Signal 3", "RequestRedraw"}},
        {ViewMode::FileList, MSG_OPERATOR, 0, 0, {"UpdateOperator", "RequestRedraw"}},
        {ViewMode::FileList, MSG_SOUND_PROFILE, 0, 0, {"ReadProfileMode", "RequestRedraw"}},
        {ViewMode::FileList, MSG_STATUS_ICON_1, 1, 0, {"Icon 1 4", "RequestRedraw"}},
        {ViewMode::FileList, MSG_STATUS_ICON_1, 2, 0, {"Icon 1 0", "RequestRedraw"}},
        {ViewMode::FileList, MSG_STATUS_ICON_2, 2, 0, {"Icon 2 5", "RequestRedraw"}},
        {ViewMode::FileList, MSG_STATUS_ICON_2, 1, 0, {"Icon 2 0", "RequestRedraw"}},
        {ViewMode::FileList, MSG_CONNECTIVITY, 0, 0, {"ReadStatusIcons", "RequestRedraw"}},
        {ViewMode::FileList, WM_PAINT, 0, 0, {"RequestRedraw"}},
        {ViewMode::FileList, MSG_SHOW_REQUEST, 0, 0, {}},
        {ViewMode::FileList, MSG_CAPTURE_SCREEN, 1, 0, {}},
        {ViewMode::FileList, WM_CLOSE, 0, 0, {"Shutdown"}},
        {ViewMode::FileList, WM_DESTROY, 0, 0, {"Shutdown"}},
    };
    for (const auto& c : cases) {
        CurrentView = c.view;
        // Earlier rows leave marks in this state, as the first-show timer does when it clears
        // FirstShow, so each row starts from a fresh one and does not depend on its place in the
        // table.
        WindowState = WindowProcState{};
        parts.Calls.clear();
        WindowProc(c.message, c.wParam, c.lParam);
        EXPECT_EQ(parts.Calls, c.calls) << std::hex << c.message << " " << c.wParam;
        Drain();
    }
}

// The times and the bar show only in the now-playing screen's overlay: a second that goes by
// elsewhere asks for no frame.
TEST_F(WindowProcTest, TheProgressTickAsksForAFrameOnlyWhereTheTimesShow) {
    const struct {
        ViewMode view;
        bool overlayShown;
        // Counts apart from the flag: an overlay already switched off but still at opacity 10 is
        // visible, so its times must go on being drawn until it has faded.
        uint8_t overlayOpacity;
        bool redraw;
    } cases[] = {
        {ViewMode::FileList, false, 0, false},   {ViewMode::NowPlaying, false, 0, false},
        {ViewMode::NowPlaying, true, 30, true},  {ViewMode::NowPlaying, true, 5, true}, // fading in
        {ViewMode::NowPlaying, false, 10, true},                                        // fading out
    };
    for (const auto& c : cases) {
        CurrentView = c.view;
        UiState.InfoOverlayShown = c.overlayShown;
        UiState.InfoOverlayOpacity = c.overlayOpacity;
        parts.Calls.clear();
        WindowProc(WM_TIMER, kTimerProgress, 0);
        const std::vector<std::string> expected =
            c.redraw ? std::vector<std::string>{"ProgressTick", "RequestRedraw"}
                     : std::vector<std::string>{"ProgressTick"};
        EXPECT_EQ(parts.Calls, expected) << static_cast<int>(c.view) << " " << int{c.overlayOpacity};
    }
}

TEST_F(WindowProcTest, SquareScreensScaleThePointerByFourThirds) {
    // A press at 30,60 becomes 30 x 4 / 3 = 40 and 60 x 4 / 3 = 80. The flag is put back before
    // the result is checked.
    ScreenMetrics.IsSquare = 1;
    WindowProc(WM_LBUTTONDOWN, 0, 30 | (60 << 16));
    ScreenMetrics.IsSquare = 0;
    EXPECT_EQ(parts.Calls, (std::vector<std::string>{"Press 40,80", "RequestRedraw"}));
}

TEST_F(WindowProcTest, TheStartFadesInOnceThoughTheWindowSystemThenGivesTheFocus) {
    WindowProc(WM_CREATE, 0, 0);
    WindowProc(WM_TIMER, kTimerFirstShow, 0);
    const uint32_t presented = display.PresentedFrames;
    EXPECT_GT(presented, 0u) << "the first display fades in";
    // The first show has already run, yet no timer is armed, unlike in the focus test above, where
    // WM_KILLFOCUS came before the focus returned.
    WindowProc(WM_SETFOCUS, 0, 0); // SDL's focus for the new window
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerFirstShow)) << "no second fade";
}

// A panel that can be switched off, as on a phone.
class PanelPower final : public DisplayPower {
public:
    // Each switch succeeds and nothing is remembered here, so whether the display is on is known
    // only to the power manager under test.
    bool Supported() const override { return true; }
    bool SwitchOff() override { return true; }
    bool SwitchOn() override { return true; }
    const char* Name() const override { return "panel"; }
};

// While the display is dark the frames stop (no timer, nothing composed); the key, a touch or a call
// that lights it again brings the screen back as it is now.
TEST_F(WindowProcTest, ADarkDisplayStopsTheFramesUntilItIsLitAgain) {
    Settings.SafeMode = 1; // no keep-awake inhibitor to take from a system bus
    Settings.OffLCD = 1;
    DeviceHooks hooks;
    hooks.PlayerIsPlaying = [] { return true; };
    hooks.WindowInForeground = [] { return true; };
    PowerEnvironment environment;
    environment.OpenDisplayPower = [] { return std::make_unique<PanelPower>(); };
    // A second manager on the same queue, built with hooks that report a playing track and a
    // window in front, takes the fixture's place for this test because its panel can really go
    // dark.
    const std::unique_ptr<PowerManager> panel = CreatePowerManager(window->Queue, hooks, environment);
    panel->SetUp();
    Parts.Power = panel.get();
    WindowProc(MSG_BATTERY, 50, 0); // on battery

    // The list is deduced from its elements, which must all have one tuple type; the uint64_t
    // around each wParam sees to that.
    for (const auto& [how, message, wParam] :
         {std::tuple{"the display-off timer", WM_TIMER, uint64_t{kTimerDisplayOffBattery}},
          std::tuple{"the application key", WM_KEYUP, uint64_t{VK_APP_KEY_C3}}}) {
        SCOPED_TRACE(how);
        // Started anew in each round, so that finding it stopped below shows that going dark
        // stopped it.
        window->Queue.SetTimer(kTimerFrame, 16);
        WindowProc(message, wParam, 0);
        ASSERT_FALSE(panel->DisplayIsOn());
        EXPECT_TRUE(FramesPaused());
        EXPECT_FALSE(window->Queue.TimerRunning(kTimerFrame));

        parts.Calls.clear();
        WindowProc(WM_KEYDOWN, VK_LEFT, 0); // any key lights the panel
        EXPECT_TRUE(panel->DisplayIsOn());
        EXPECT_FALSE(FramesPaused());
        // The left arrow changes no track here. Lighting the screen brings the clock up to date
        // and asks for a frame, and the last RequestRedraw is the one a key press ends with
        // anyway.
        EXPECT_EQ(parts.Calls, (std::vector<std::string>{"RequestRedraw", "UpdateClock", "RequestRedraw"}));
        // Completes the key stroke before the next round. A key-up other than the application
        // key's also clears DisplayKeyOff while the display is on.
        WindowProc(WM_KEYUP, VK_LEFT, 0);
    }
    // The local manager is destroyed when this function ends, so Parts must point to the fixture's
    // own again before then.
    Parts.Power = power.get();
}

TEST_F(WindowProcTest, WhateverShowsTheWindowAgainResumesTheDisplay) {
    // While this flag is set, a focus counts as that of the start and arms no fade-in, so it is
    // cleared to stand for a window shown before.
    WindowState.FirstShow = false;
    const struct {
        const char* how;
        uint32_t message;
        uint64_t wParam;
    } ways[] = {
        {"a second start's show request", MSG_SHOW_REQUEST, 0},
        {"a restore without focus", WM_SHOWWINDOW, 1},
        {"the focus", WM_SETFOCUS, 0},
        {"a touch on a window nothing minimised", WM_LBUTTONDOWN, 0},
        {"a key on a window nothing minimised", WM_KEYDOWN, VK_LEFT},
    };
    for (const auto& way : ways) {
        WindowProc(WM_KEYDOWN, VK_F4, 0); // without DebugOn: suspend and minimise
        ASSERT_EQ(display.Suspended, 1) << way.how;
        // Removes a timer left from the round before, so the check below proves that this way of
        // showing the window armed it.
        window->Queue.KillTimer(kTimerFirstShow);
        WindowProc(way.message, way.wParam, 0);
        EXPECT_EQ(display.Suspended, 0) << way.how;
        EXPECT_TRUE(window->Queue.TimerRunning(kTimerFirstShow)) << way.how << ": the screen fades in again";
    }
    // The last round has already resumed the display. With its timer removed, the same show
    // message that faded in a suspended window must now arm nothing.
    window->Queue.KillTimer(kTimerFirstShow);
    WindowProc(WM_SHOWWINDOW, 1, 0);
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerFirstShow)) << "a window on screen has nothing to fade in";
}

} // namespace
} // namespace zeplo
