// What plays, a track of the play list or a stream, as the window, the keys and calls drive it: the
// real play queue, call handling on its simulated line, the engine over SDL's dummy audio and a
// station on 127.0.0.1, with the engine's messages handed to the window procedure.
#include "library/PlayQueue.h"
#include "device/Telephony.h"
#include "engine/EngineApi.h"
#include "library/FolderLists.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "platform/files/TempFolder.h"
#include "platform/telephony/TelephonyLine.h"
#include "platform/thread/Tick.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "shell/UiStrings.h"
#include "support/LoopbackServer.h"
#include "support/ProgramRecords.h"
#include "ui/Screens.h"
#include "ui/WindowProc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zeplo {
namespace {

namespace fs = std::filesystem;
using test::LoopbackConnection;
using test::LoopbackServer;

constexpr uint64_t kOffered = 1, kEnded = 3;
constexpr int64_t kVoice = 1;
constexpr uint32_t kBoundMs = 15000;

std::string FixtureBytes(const char* name) {
    std::ifstream in(fs::path(ZEPLO_SOURCE_DIR) / "tests" / "fixtures" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WhatPlays : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Native().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(music.Native("A"));
        for (const char* name : {"A/a1.mp3", "A/a2.mp3"}) {
            fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/mp3/cbr128.mp3", music.Native(name));
        }
        ResetProgramRecords();
        UiStrings.ConnectingText = u"Connecting";
        UiStrings.StreamEndedText = u"Ended";
        UiStrings.StreamLostText = u"Lost";
        Player = PlayerEngineCreate();
        InfoEngine = PlayerEngineCreate();
        PlayerEngineSetVolume(Player, 0);
        ListFolder = music.Wide();
        ScanFileList();
        window = std::make_unique<ApplicationWindow>(CreateSdlWindow());
        std::string error;
        ASSERT_TRUE(window->Window.Create("Zeplo", 240, 320, false, error)) << error;
        MainWindow = window.get();
        queue = CreatePlayQueue();
        Parts.Queue = queue.get();
        screens = CreateScreens();
        Parts.View = screens.get();
        DeviceHooks hooks;
        hooks.PlayerIsPlaying = [] { return Parts.Queue->IsPlaying(); };
        hooks.PauseForCall = [] { return Parts.Queue->PauseForCall(); };
        hooks.WindowInForeground = [] { return true; };
        hooks.SendToBackground = [] {};
        phone = CreateTelephony(window->Queue, hooks, {});
        phone->Initialize();
        Parts.Phone = phone.get();
    }
    void TearDown() override {
        PlayerEngineStop(Player);
        phone.reset();
        Parts = {};
        MainWindow = nullptr;
        window->Window.Destroy();
        PlayerEngineDestroy(Player);
        PlayerEngineDestroy(InfoEngine);
        Player = InfoEngine = nullptr;
        ResetProgramRecords();
    }

    // Hands the window's messages to the window procedure until done() holds; the resume after a
    // call is taken as soon as it is set rather than 3 s later.
    template <typename Done> bool PumpUntil(Done done) {
        const uint32_t start = TickCount();
        Message message;
        while (!done()) {
            if (TickCount() - start > kBoundMs) {
                return false;
            }
            if (window->Queue.TimerRunning(kTimerResumeAfterCall)) {
                WindowProc(WM_TIMER, kTimerResumeAfterCall, 0);
            }
            if (!window->Queue.GetWithin(message, 10)) {
                continue;
            }
            if (message.message == MSG_ENGINE_STATUS || message.message == MSG_CALL_EVENT) {
                WindowProc(message.message, message.wParam, message.lParam);
            } else if (message.message == MSG_STREAM_TITLE) {
                Parts.Queue->StreamTitle();
            }
        }
        return true;
    }
    // The simulated line posts the call event, which the window procedure hands to call handling.
    bool Call(uint64_t event) {
        WindowProc(MSG_SIMULATED_CALL, event, kVoice);
        Message message;
        const uint32_t start = TickCount();
        while (TickCount() - start < kBoundMs) {
            if (window->Queue.GetWithin(message, 10) && message.message == MSG_CALL_EVENT) {
                WindowProc(message.message, message.wParam, message.lParam);
                return true;
            }
        }
        return false;
    }

    static bool TrackPlaying() {
        const PlayerStatus status = PlayerEngineGetStatus(Player);
        return Paused == 0 && (status == PlayerStatus::Playing || status == PlayerStatus::Starting);
    }

    test::TempFolder temp;
    test::TempFolder music;
    std::unique_ptr<ApplicationWindow> window;
    std::unique_ptr<PlayQueue> queue;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Telephony> phone;
};

// A station that sends its MP3 in a loop, at about its own pace, until the listener goes.
class LoopStation {
public:
    LoopStation()
        : mp3_(FixtureBytes("mp3/cbr128.mp3")), server_([this](LoopbackConnection& c, const std::string&) {
              connections_.fetch_add(1);
              bool open = c.Send("ICY 200 OK\r\nicy-name: Loop FM\r\nContent-Type: audio/mpeg\r\n\r\n");
              for (size_t at = 0; open && !c.Stopping(); at = (at + 4096) % mp3_.size()) {
                  open = c.Send(mp3_.substr(at, 4096));
                  c.Pause(200);
              }
          }) {}
    std::u16string Url() const {
        const std::string url = server_.Url("/live");
        return {url.begin(), url.end()};
    }
    int Connections() const { return connections_.load(); }

private:
    std::string mp3_;
    std::atomic<int> connections_{0};
    LoopbackServer server_;
};

TEST_F(WhatPlays, AStreamIsWhatPlaysAndPlayPauseStopsAndRestartsIt) {
    StartFromFileList(0);
    LoopStation station;
    queue->PlayStream(station.Url());
    EXPECT_EQ(TrackLoaded, 0);
    EXPECT_TRUE(StreamIsCurrent());
    EXPECT_EQ(TitleText, u"Connecting");
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Playing; }));
    EXPECT_EQ(ArtistText, u"Loop FM");
    EXPECT_TRUE(queue->IsPlaying());
    // Next and previous have no list to move in; the stream plays on.
    queue->NextTrack();
    queue->PreviousTrack();
    EXPECT_TRUE(StreamIsCurrent());

    // The play/pause key and the media key come as this command; Return and the button call the
    // same toggle.
    WindowProc(WM_COMMAND, CMD_TOGGLE_PAUSE, 0);
    EXPECT_EQ(CurrentStream.Phase, StreamPhase::Stopped);
    EXPECT_EQ(PlayerEngineGetStatus(Player), PlayerStatus::Stopped);
    EXPECT_FALSE(queue->IsPlaying());
    queue->TogglePause();
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Playing; }));
    EXPECT_EQ(station.Connections(), 2);

    // A row tapped loads a track again, which ends the stream.
    StartFromFileList(1);
    EXPECT_FALSE(StreamIsCurrent());
    EXPECT_TRUE(TrackPlaying());
    PlayerEngineStop(Player);
}

TEST_F(WhatPlays, AStationThatEndsSaysSoAndMovesNothingOn) {
    const std::string mp3 = FixtureBytes("mp3/cbr128.mp3");
    LoopbackServer server([&](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\nicy-name: Short FM\r\n\r\n" + mp3);
    });
    StartFromFileList(0);
    const int32_t index = CurrentIndex;
    const std::string url = server.Url("/short");
    queue->PlayStream({url.begin(), url.end()});
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Ended; }));
    EXPECT_EQ(TitleText, u"Ended");
    EXPECT_EQ(CurrentIndex, index);
    EXPECT_TRUE(StreamIsCurrent());
}

// A call stops a stream like a track, and the resume after the call starts it again.
TEST_F(WhatPlays, ACallStopsAStreamAndTheResumeStartsItAgain) {
    LoopStation station;
    queue->PlayStream(station.Url());
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Playing; }));
    ASSERT_TRUE(Call(kOffered));
    EXPECT_EQ(CurrentStream.Phase, StreamPhase::Stopped);
    EXPECT_EQ(PlayerEngineGetStatus(Player), PlayerStatus::Stopped);
    ASSERT_TRUE(Call(kEnded));
    ASSERT_TRUE(window->Queue.TimerRunning(kTimerResumeAfterCall));
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Playing; }));
    EXPECT_EQ(station.Connections(), 2);
    PlayerEngineStop(Player);
}

// The resume after a call plays only what the call paused, and only while that is still paused: a
// resume by hand during the call, or another track chosen, is left as it is.
TEST_F(WhatPlays, TheResumeAfterACallTouchesOnlyWhatTheCallPausedIfStillPaused) {
    struct Case {
        const char* What;
        std::function<void()> DuringTheCall;
        bool PlayingAfter;
    };
    const Case cases[] = {
        {"nothing done", [] {}, true},
        {"resumed by hand", [] { Parts.Queue->TogglePause(); }, true},
        {"resumed and paused again by hand",
         [] {
             Parts.Queue->TogglePause();
             Parts.Queue->TogglePause();
         },
         true},
        {"another track chosen", [] { NextTrack(); }, false},
    };
    for (const Case& c : cases) {
        StartFromFileList(0);
        ASSERT_TRUE(TrackPlaying()) << c.What;
        ASSERT_TRUE(Call(kOffered));
        EXPECT_FALSE(TrackPlaying()) << c.What;
        c.DuringTheCall();
        ASSERT_TRUE(Call(kEnded));
        ASSERT_TRUE(PumpUntil([&] { return !window->Queue.TimerRunning(kTimerResumeAfterCall); })) << c.What;
        EXPECT_EQ(TrackPlaying(), c.PlayingAfter) << c.What;
    }
    // A stream resumed by hand during the call stays playing, and is not connected a third time.
    LoopStation station;
    queue->PlayStream(station.Url());
    ASSERT_TRUE(PumpUntil([] { return CurrentStream.Phase == StreamPhase::Playing; }));
    ASSERT_TRUE(Call(kOffered));
    queue->TogglePause();
    ASSERT_TRUE(Call(kEnded));
    ASSERT_TRUE(PumpUntil([&] { return !window->Queue.TimerRunning(kTimerResumeAfterCall); }));
    EXPECT_TRUE(StreamIsRunning());
    EXPECT_EQ(station.Connections(), 1);
    PlayerEngineStop(Player);
}

} // namespace
} // namespace zeplo
