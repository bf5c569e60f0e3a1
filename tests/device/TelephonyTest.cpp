/*
 * Checks how phone calls pause the music, give up the window and start the timer that follows a
 * call. Calls come from two sources: simulated messages when there is no bus, and a mock
 * ModemManager on a private bus. Either way Pump takes the queued messages and hands them to
 * HandleMessage, which is where the hooks and timers are set off. The hooks change playing_ and
 * the counters of the fixture, and the tests read their results there.
 */
#include "device/Telephony.h"

#include "platform/dbus/DbusConnection.h"
#include "platform/telephony/TelephonyLine.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowMessages.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "support/DbusTestBus.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

// The first group is the wParam of MSG_SIMULATED_CALL and the second its lParam.
constexpr uint64_t kOffered = 1, kDialling = 2, kEnded = 3;
constexpr int64_t kVoice = 1, kData = 0;

// Call handling on a queue of its own, with a player that is playing or paused and a window that
// counts how often it was sent to the background.
class TelephonyTest : public ::testing::Test {
protected:
    void SetUp() override { Settings = AppSettings{}; }

    std::unique_ptr<Telephony> Make(bool withBus) {
        DeviceHooks hooks;
        hooks.PlayerIsPlaying = [this] { return playing_; };
        // Returns whether music was playing before the call, and counts only real pauses. The
        // answer is what separates a call that should be followed by a resume from one that met a
        // paused player.
        hooks.PauseForCall = [this] {
            const bool was = playing_;
            if (playing_) {
                playing_ = false;
                ++toggles_;
            }
            return was;
        };
        hooks.SendToBackground = [this] { ++backgrounded_; };
        // Left empty without a bus, which makes Initialize report no device and leaves the
        // simulated line in use.
        std::function<std::shared_ptr<DbusConnection>()> bus;
        if (withBus) {
            bus = [this] {
                return std::shared_ptr<DbusConnection>(DbusConnection::OpenAddress(bus_.Address()));
            };
        }
        return CreateTelephony(queue_, hooks, bus);
    }
    // Waits up to waitMs for the first message, then hands every call event back as the window
    // procedure does. A timer that expires is noted and killed, as the call timers are one-shot.
    void Pump(Telephony& telephony, uint32_t waitMs = 0) {
        Message message;
        while (queue_.GetWithin(message, waitMs)) {
            // Only the first message is worth waiting for. After it the loop takes what is already
            // queued and ends, so a long waitMs is spent in full only when nothing arrives.
            waitMs = 0;
            if (message.message == WM_TIMER) {
                timersSeen_.push_back(static_cast<uint32_t>(message.wParam));
                queue_.KillTimer(static_cast<uint32_t>(message.wParam));
                continue;
            }
            EXPECT_TRUE(telephony.HandleMessage(message.message, message.wParam, message.lParam));
        }
    }
    // Delivers the event directly, then pumps whatever it caused to be posted. HandleMessage must
    // claim the message even when the kind is unknown or the line is shut down; the tests below
    // rely on that.
    void Simulate(Telephony& telephony, uint64_t kind, int64_t voice) {
        ASSERT_TRUE(telephony.HandleMessage(MSG_SIMULATED_CALL, kind, voice));
        Pump(telephony);
    }

    test::PrivateBus bus_;
    MessageQueue queue_;
    bool playing_ = true;
    int toggles_ = 0;
    int backgrounded_ = 0;
    std::vector<uint32_t> timersSeen_;
};

TEST_F(TelephonyTest, CallsPauseAndScheduleTheResumeOnlyWhenTheMusicWasPlaying) {
    struct Case {
        const char* what;
        bool playing;
        uint64_t begin;
        int64_t voice;
        int toggles;      // at the start of the call
        int backgrounded; // the window given up to the call
        uint32_t timer;   // started when the call ends; 0 none
    };
    // An incoming call takes the window whether or not music plays, an outgoing one never does. A
    // data call pauses nothing, but its end asks for a restart of the line instead of a resume.
    for (const Case& c : {
             Case{"incoming while playing", true, kOffered, kVoice, 1, 1, kTimerResumeAfterCall},
             Case{"incoming while paused", false, kOffered, kVoice, 0, 1, 0},
             Case{"outgoing voice while playing", true, kDialling, kVoice, 1, 0, kTimerResumeAfterCall},
             Case{"outgoing voice while paused", false, kDialling, kVoice, 0, 0, 0},
             Case{"outgoing data while playing", true, kDialling, kData, 0, 0, kTimerTelephonyRestart},
         }) {
        auto telephony = Make(false);
        EXPECT_EQ(telephony->Initialize(), kLineErrNoDevice) << "no bus: the simulated line";
        playing_ = c.playing;
        // The counters belong to the fixture and would otherwise carry over from the case before.
        toggles_ = backgrounded_ = 0;
        Simulate(*telephony, c.begin, c.voice);
        EXPECT_EQ(toggles_, c.toggles) << c.what;
        EXPECT_EQ(backgrounded_, c.backgrounded) << c.what;
        Simulate(*telephony, kEnded, c.voice);
        EXPECT_EQ(toggles_, c.toggles) << c.what << ": nothing more at the end";
        for (const uint32_t timer : {kTimerResumeAfterCall, kTimerTelephonyRestart}) {
            // Checks both timers against the one expected, so a wrong timer fails as well as a
            // missing one. With 0 in the table neither may run.
            EXPECT_EQ(queue_.TimerRunning(timer), timer == c.timer) << c.what << " " << timer;
            queue_.KillTimer(timer);
        }
    }
}

TEST_F(TelephonyTest, AnEndWithoutACallAndMalformedEventsChangeNothing) {
    auto telephony = Make(false);
    telephony->Initialize();
    // An end with no call before it, then two kinds outside the 1 to 3 in use: all are accepted as
    // messages but start no timer and pause nothing.
    Simulate(*telephony, kEnded, kVoice);
    Simulate(*telephony, 0, kVoice);
    Simulate(*telephony, 9, kVoice);
    // A timer message is not a telephony event, so it has to be refused and left to the caller.
    EXPECT_FALSE(telephony->HandleMessage(WM_TIMER, 0, 0));
    EXPECT_EQ(toggles_, 0);
    EXPECT_FALSE(queue_.TimerRunning(kTimerResumeAfterCall));
    EXPECT_FALSE(queue_.TimerRunning(kTimerTelephonyRestart));

    telephony->Shutdown();
    Simulate(*telephony, kOffered, kVoice);
    EXPECT_EQ(backgrounded_, 0) << "a line that is shut down hears nothing";
}

const std::string kMm = "org.freedesktop.ModemManager1";
const std::string kMmRoot = "/org/freedesktop/ModemManager1";
const std::string kMock = "org.freedesktop.DBus.Mock";
// Direction and states use ModemManager's own numbers, as the mock passes them on over the bus.
constexpr int32_t kIncoming = 1;
constexpr int32_t kRingingIn = 3, kActive = 4, kTerminated = 7;

TEST_F(TelephonyTest, ModemCallPausesAtOnceAndTheResumeComesThreeSecondsAfterHangingUp) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    auto telephony = Make(true);
    ASSERT_EQ(telephony->Initialize(), kLineOk);
    Simulate(*telephony, kOffered, kVoice);
    EXPECT_EQ(backgrounded_, 0) << "with a modem the simulated line is closed";

    sdbus::ObjectPath call;
    ASSERT_TRUE(bus_.CallFor(&call, kMm, kMmRoot, kMock, "AddCall", std::string("1"), kIncoming, kRingingIn));
    // The call is announced over the bus and reaches the queue some time later, so the pump has to
    // wait here, unlike for simulated calls.
    Pump(*telephony, 5000);
    EXPECT_EQ(toggles_, 1);
    EXPECT_FALSE(playing_);
    EXPECT_EQ(backgrounded_, 1);
    ASSERT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "SetCallState", call, kActive));
    ASSERT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "SetCallState", call, kTerminated));
    Pump(*telephony, 5000);
    ASSERT_TRUE(queue_.TimerRunning(kTimerResumeAfterCall));
    // Separates the two steps: the end of the call has started the timer, but it has not fired
    // yet. The next pump waits long enough to see it expire.
    EXPECT_TRUE(timersSeen_.empty());
    Pump(*telephony, 5000);
    EXPECT_EQ(timersSeen_, std::vector<uint32_t>{kTimerResumeAfterCall});
}

TEST_F(TelephonyTest, ADataCallsEndStartsTheLineAgainAndAVanishedModemEndsTheCall) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    auto telephony = Make(true);
    ASSERT_EQ(telephony->Initialize(), kLineOk);
    sdbus::ObjectPath bearer;
    ASSERT_TRUE(bus_.CallFor(&bearer, kMm, kMmRoot, kMock, "AddBearer", std::string("0"), true));
    Pump(*telephony, 5000);
    ASSERT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "SetBearerConnected", bearer, false));
    Pump(*telephony, 5000);
    EXPECT_EQ(toggles_, 0) << "a data call leaves the music alone";
    ASSERT_TRUE(queue_.TimerRunning(kTimerTelephonyRestart));
    // The test takes the place of the window procedure: it stops the timer and calls Restart
    // itself.
    queue_.KillTimer(kTimerTelephonyRestart);
    telephony->Restart();

    sdbus::ObjectPath call;
    ASSERT_TRUE(bus_.CallFor(&call, kMm, kMmRoot, kMock, "AddCall", std::string("2"), kIncoming, kRingingIn));
    Pump(*telephony, 5000);
    EXPECT_EQ(toggles_, 1) << "the line is heard again after its restart";
    // No terminated state is sent for the ringing call. The service leaving the bus is the only
    // sign of its end, and the resume must still be scheduled.
    ASSERT_TRUE(bus_.StopService(kMm));
    Pump(*telephony, 5000);
    EXPECT_TRUE(queue_.TimerRunning(kTimerResumeAfterCall)) << "the call ended with its service";
}

} // namespace
} // namespace zeplo
