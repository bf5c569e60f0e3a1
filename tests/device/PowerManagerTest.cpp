/*
 * Drives a PowerManager through its calls and checks what reaches its surroundings: the battery
 * gauge in StatusValues, the timers on a message queue, the panel switch and the sleep inhibitors
 * of a mock logind. Make ties a manager to the fixture, so a test steers it by changing playing_,
 * foreground_ or the supply files and then calling the method that should notice. Display
 * countdowns are not waited for: a test looks whether the timer runs, kills it and calls the check
 * itself. Settings are put in place before the manager is made.
 */
#include "device/PowerManager.h"

#include "device/StatusValues.h"
#include "platform/dbus/DbusConnection.h"
#include "platform/power/DisplayPower.h"
#include "platform/registry/ConfigHome.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppMessages.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "support/DbusTestBus.h"
#include "support/ProgramRecords.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zeplo {
namespace {

// A panel switch that records what it was asked.
class RecordingDisplayPower final : public DisplayPower {
public:
    // The list is borrowed, not owned: the fixture's displayCalls_ has to outlive the switch, and
    // it keeps its entries after a manager and its switch are gone.
    RecordingDisplayPower(bool supported, std::vector<std::string>* calls)
        : supported_(supported), calls_(calls) {}
    bool Supported() const override { return supported_; }
    // Reports success every time, so the manager's idea of the display state follows the calls
    // recorded here.
    bool SwitchOff() override {
        calls_->emplace_back("off");
        return true;
    }
    bool SwitchOn() override {
        calls_->emplace_back("on");
        return true;
    }
    const char* Name() const override { return "recording"; }

private:
    bool supported_;
    std::vector<std::string>* calls_;
};

using Inhibitors =
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>>;

// Gives every test its own supply folder, bus and queue. The manager is a local of the test body,
// so it is destroyed before these members, which it reaches by reference and through the hooks.
class PowerManagerTest : public test::ConfigHomeTest {
protected:
    void SetUp() override {
        // The reset comes first so that it cannot undo the two countdowns set below. Both are
        // non-zero because a zero countdown starts no timer.
        ResetProgramRecords();
        Settings.OffLCD = 25;
        Settings.ACOffLCD = 30;
    }
    void TearDown() override { ResetProgramRecords(); }

    std::unique_ptr<PowerManager> Make(bool displayOffSupported = true, int ueventSocket = -1) {
        DeviceHooks hooks;
        // The hooks capture the fixture and read its flags at the moment they are called, so a
        // test can change playing_ or foreground_ after Make and the same manager sees the new
        // value.
        hooks.PlayerIsPlaying = [this] { return playing_; };
        hooks.WindowInForeground = [this] { return foreground_; };
        PowerEnvironment environment;
        environment.SupplyRoot = supplies_.Native();
        environment.UeventSocket = ueventSocket;
        environment.OpenDisplayPower = [this, displayOffSupported] {
            return std::make_unique<RecordingDisplayPower>(displayOffSupported, &displayCalls_);
        };
        // The address is looked up when the manager asks for a bus, not in Make. Without a running
        // private bus it gets null, and never a connection to the real system bus.
        environment.SystemBus = [this]() -> std::shared_ptr<DbusConnection> {
            return bus_.Ok() ? std::shared_ptr<DbusConnection>(DbusConnection::OpenAddress(bus_.Address()))
                             : nullptr;
        };
        return CreatePowerManager(queue_, hooks, environment);
    }
    // Writes only the files named in the map and leaves others in the folder alone. A second call
    // for BAT0 without "type" therefore still describes a battery. Each stream is a temporary that
    // closes at the end of its statement, so the contents are on disk before the manager reads
    // them.
    void WriteSupply(const std::string& name, const std::map<std::string, std::string>& files) {
        const std::filesystem::path folder = std::filesystem::path(supplies_.Native()) / name;
        std::filesystem::create_directories(folder);
        for (const auto& [file, contents] : files) {
            std::ofstream(folder / file) << contents;
        }
    }
    // Asks logind itself instead of the manager, so the tests see what is really held. The fields
    // of an entry are what, who, why, mode, user id and process id; the tests look at what (0) and
    // why (2).
    Inhibitors ListInhibitors() {
        Inhibitors list;
        bus_.CallFor(&list, "org.freedesktop.login1", "/org/freedesktop/login1",
                     "org.freedesktop.login1.Manager", "ListInhibitors");
        return list;
    }

    test::TempFolder supplies_;
    test::PrivateBus bus_;
    MessageQueue queue_;
    std::vector<std::string> displayCalls_;
    bool playing_ = true;
    bool foreground_ = true;
};

TEST_F(PowerManagerTest, BatteryGaugeColourAndPowerSource) {
    const uint16_t red = PackRgb565(230, 0, 0);
    const uint16_t grey = PackRgb565(230, 230, 230);
    const uint16_t green = PackRgb565(0, 230, 20);
    // line is the power source: 0 for battery, 1 for external power.
    struct Case {
        uint8_t percent;
        uint8_t line;
        uint16_t colour;
        bool offOnBattery;  // timer 1036 switches the display off
        bool offOnExternal; // timer 1037 does
    };
    // The pairs sit on the borders: 20 percent on battery is still red and 21 is grey, while
    // external power is green even at 10 percent. On external power the display goes off at 50 but
    // stays on at 100.
    for (const Case& c :
         {Case{20, 0, red, true, false}, Case{21, 0, grey, true, false}, Case{50, 1, green, false, true},
          Case{10, 1, green, false, true}, Case{100, 1, green, false, false}}) {
        // The record is shared by the managers of all rounds, so calls left from the round before
        // must not count in this one.
        displayCalls_.clear();
        auto power = Make();
        power->SetUp();
        power->UpdateBattery(c.percent, c.line);
        EXPECT_EQ(StatusValues.BatteryPercent, c.percent);
        // The casts make the failure text show numbers, since a uint8_t would be printed as a
        // character.
        EXPECT_EQ(StatusValues.BatteryBrush.Color, c.colour) << int(c.percent) << " " << int(c.line);
        power->CheckDisplayOffOnBattery();
        EXPECT_EQ(!displayCalls_.empty(), c.offOnBattery) << int(c.percent) << " " << int(c.line);
        displayCalls_.clear();
        power->CheckDisplayOffOnExternalPower();
        EXPECT_EQ(!displayCalls_.empty(), c.offOnExternal) << int(c.percent) << " " << int(c.line);
    }
}

TEST_F(PowerManagerTest, PollReadsTheSupplyFolderAndWithoutAReadableBatteryShowsNoGauge) {
    auto power = Make();
    WriteSupply("BAT0", {{"type", "Battery\n"}, {"capacity", "20\n"}, {"status", "Discharging\n"}});
    WriteSupply("AC", {{"type", "Mains\n"}, {"online", "0\n"}});
    power->PollBattery();
    EXPECT_EQ(StatusValues.BatteryPercent, 20);
    EXPECT_EQ(StatusValues.BatteryBrush.Color, PackRgb565(230, 0, 0));

    // A charge that cannot be read is no charge to show, as the change notices already post it.
    WriteSupply("BAT0", {{"capacity", "\xff\xfe lots"}, {"status", std::string(5000, 'x')}});
    // BAT0 still has its "type" file from the first write, so the poll finds a battery whose
    // charge is unreadable, not a missing battery.
    std::filesystem::remove_all(std::filesystem::path(supplies_.Native()) / "AC");
    power->PollBattery();
    // A percentage above 100 is the mark for no gauge, so the test asks for the range and not for
    // one value.
    EXPECT_GT(StatusValues.BatteryPercent, 100) << "no gauge";

    // A desktop: mains only, no battery at all.
    std::filesystem::remove_all(std::filesystem::path(supplies_.Native()) / "BAT0");
    WriteSupply("AC", {{"type", "Mains\n"}, {"online", "1\n"}});
    // The poll before left a value above 100. Setting 50 here makes sure that the check below
    // passes only if this poll writes the mark again.
    StatusValues.BatteryPercent = 50;
    power->PollBattery();
    EXPECT_GT(StatusValues.BatteryPercent, 100) << "no gauge without a battery";
}

TEST_F(PowerManagerTest, DisplayGoesOffOnlyWhilePlayingInTheForegroundAndInputLightsItAgain) {
    auto power = Make();
    power->SetUp();
    // 80 percent on battery power makes the battery check the one that applies in this test.
    power->UpdateBattery(80, 0);
    power->SetAllTimers();
    for (const uint32_t id :
         {kTimerFrame, kTimerClock, kTimerKeepAwake, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
        EXPECT_TRUE(queue_.TimerRunning(id)) << id;
    }
    // Each condition is broken alone, first playing and then foreground, so that neither can hide
    // behind the other.
    playing_ = false;
    power->CheckDisplayOffOnBattery();
    playing_ = true;
    foreground_ = false;
    power->CheckDisplayOffOnBattery();
    EXPECT_TRUE(displayCalls_.empty()) << "paused, or another program in front";

    foreground_ = true;
    power->CheckDisplayOffOnBattery();
    EXPECT_EQ(displayCalls_, std::vector<std::string>{"off"});
    EXPECT_FALSE(power->DisplayIsOn());
    power->CheckDisplayOffOnBattery();
    EXPECT_EQ(displayCalls_.size(), 1u) << "already off";

    // With the timer stopped by hand, finding it running afterwards proves that
    // RestartDisplayOffTimers started it and that it is not left over from SetAllTimers.
    queue_.KillTimer(kTimerDisplayOffBattery);
    power->RestartDisplayOffTimers();
    EXPECT_TRUE(power->DisplayIsOn());
    EXPECT_EQ(displayCalls_.back(), "on");
    EXPECT_TRUE(queue_.TimerRunning(kTimerDisplayOffBattery)) << "the countdown starts again";

    power->KillAllTimers();
    for (const uint32_t id : {kTimerFrame, kTimerClock, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
        EXPECT_FALSE(queue_.TimerRunning(id)) << id;
    }
    // KillAllTimers spares the keep-awake timer, the one of the five started above that must go
    // on.
    EXPECT_TRUE(queue_.TimerRunning(kTimerKeepAwake));
}

TEST_F(PowerManagerTest, ZeroCountdownsAndAPanelThatCannotBeSwitchedOff) {
    Settings.OffLCD = 0;
    Settings.ACOffLCD = 0;
    // Two separate cases share this manager: zero countdowns start no display timers, and a panel
    // without support is never asked to switch off, even when SwitchDisplayOff is called directly.
    // DisplayIsOn then has to stay true.
    auto power = Make(false);
    power->SetUp();
    power->SetAllTimers();
    EXPECT_FALSE(queue_.TimerRunning(kTimerDisplayOffBattery));
    EXPECT_FALSE(queue_.TimerRunning(kTimerDisplayOffExternal));
    power->UpdateBattery(50, 0);
    power->SwitchDisplayOff();
    EXPECT_TRUE(displayCalls_.empty());
    EXPECT_TRUE(power->DisplayIsOn());
}

TEST_F(PowerManagerTest, KeepAlivePeriodIsTheShorterSuspendTimeOutLessOneSecond) {
    EXPECT_EQ(Make()->KeepAlivePeriodMs(), 998'000u) << "before the set-up";
    RegistryKey key;
    ASSERT_EQ(key.Create(RegistryHive::LocalMachine, u"System\\CurrentControlSet\\Control\\Power\\Timeouts"),
              RegistryResult::Success);
    // The smaller value wins whichever source it belongs to: min(180, 300) is 180 s, less one
    // second is 179 s, or 179'000 ms. The spare second puts the keep-alive ahead of the suspend.
    ASSERT_EQ(key.SetDword(u"BattSuspendTimeout", 180), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"ACSuspendTimeout", 300), RegistryResult::Success);
    auto power = Make();
    power->SetUp();
    EXPECT_EQ(power->KeepAlivePeriodMs(), 179'000u);
}

TEST_F(PowerManagerTest, KeepsTheSystemAwakeUntilShutdownUnlessSafeMode) {
    ASSERT_TRUE(bus_.StartTemplate("org.freedesktop.login1", "logind"));
    Settings.SafeMode = 1;
    auto power = Make();
    power->SetUp();
    power->ResetSystemIdleTimer();
    EXPECT_TRUE(ListInhibitors().empty()) << "SafeMode takes no inhibitor";
    power->Shutdown();

    Settings.SafeMode = 0;
    // The new manager is built before the assignment destroys the old one, so the two exist
    // together for a moment. The Shutdown above has already ended the old one's work by then.
    power = Make();
    power->SetUp();
    const Inhibitors held = ListInhibitors();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].get<0>(), "sleep:idle");
    power->Shutdown();
    // logind drops a lock when its descriptor is closed, which brings no reply to wait for, so the
    // list is polled until it is empty.
    EXPECT_TRUE(test::WaitUntil([&] { return ListInhibitors().empty(); })) << "released at exit";
}

// A phone with the player open and nothing playing may suspend: the inhibitor is held while music
// plays and given back when it pauses or stops, and its reason is then true.
TEST_F(PowerManagerTest, TheInhibitorIsHeldOnlyWhilePlaying) {
    ASSERT_TRUE(bus_.StartTemplate("org.freedesktop.login1", "logind"));
    playing_ = false;
    auto power = Make();
    power->SetUp();
    power->ResetSystemIdleTimer();
    EXPECT_TRUE(ListInhibitors().empty()) << "idle at start";
    // The second round shows that an inhibitor given back can be taken again by the same manager.
    for (int round = 0; round < 2; ++round) {
        playing_ = true;
        power->FollowPlayback();
        const Inhibitors held = ListInhibitors();
        ASSERT_EQ(held.size(), 1u) << round;
        EXPECT_EQ(held[0].get<0>(), "sleep:idle");
        EXPECT_EQ(held[0].get<2>(), "Playing music with the display off");
        // Called again with no change in playback: a second inhibitor here would leave one behind
        // when the music stops.
        power->FollowPlayback();
        EXPECT_EQ(ListInhibitors().size(), 1u) << "taken once";
        playing_ = false;
        power->FollowPlayback();
        EXPECT_TRUE(test::WaitUntil([&] { return ListInhibitors().empty(); })) << "given back when it stops";
        power->ResetSystemIdleTimer();
        EXPECT_TRUE(ListInhibitors().empty()) << "the keep-awake period takes nothing while idle";
    }
    power->Shutdown();
}

// Playback that starts without a touch (the remote, the end of a call) darkens the display all the
// same: a countdown that ends while nothing plays starts again, and playback that starts restarts it.
TEST_F(PowerManagerTest, TheDisplayOffCountdownRunsWhileTheDisplayIsOnHoweverPlaybackStarts) {
    Settings.OffLCD = 25;
    playing_ = false;
    auto power = Make();
    power->SetUp();
    power->UpdateBattery(50, 0);
    power->SetAllTimers();
    ASSERT_TRUE(queue_.TimerRunning(kTimerDisplayOffBattery));
    queue_.KillTimer(kTimerDisplayOffBattery); // as the window procedure does when it fires
    power->CheckDisplayOffOnBattery();
    EXPECT_TRUE(displayCalls_.empty()) << "nothing plays: the display stays on";
    EXPECT_TRUE(queue_.TimerRunning(kTimerDisplayOffBattery)) << "and the countdown starts again";
    queue_.KillTimer(kTimerDisplayOffBattery);
    playing_ = true;
    power->FollowPlayback();
    EXPECT_TRUE(queue_.TimerRunning(kTimerDisplayOffBattery)) << "playback that starts starts the countdown";
    // Stopped by hand as on firing, so that the last timer check shows whether the switch-off
    // itself started a new countdown.
    queue_.KillTimer(kTimerDisplayOffBattery);
    power->CheckDisplayOffOnBattery();
    EXPECT_EQ(displayCalls_, std::vector<std::string>{"off"});
    EXPECT_FALSE(queue_.TimerRunning(kTimerDisplayOffBattery)) << "a dark display needs no countdown";
    power->Shutdown();
}

TEST_F(PowerManagerTest, KeepAwakeIsTakenOnceLogindAppearsAndAVanishedLogindCostsNothing) {
    auto power = Make();
    power->SetUp();
    // logind starts only after SetUp has run without it. Its list is still empty then, so the
    // inhibitor found later must come from ResetSystemIdleTimer, which tries again.
    ASSERT_TRUE(bus_.StartTemplate("org.freedesktop.login1", "logind"));
    EXPECT_TRUE(ListInhibitors().empty());
    power->ResetSystemIdleTimer();
    EXPECT_EQ(ListInhibitors().size(), 1u) << "the keep-awake period takes it";
    // With the service gone, the two calls that follow only have to return; there is no list left
    // to ask.
    ASSERT_TRUE(bus_.StopService("org.freedesktop.login1"));
    power->ResetSystemIdleTimer();
    power->Shutdown();
}

TEST_F(PowerManagerTest, NotificationThreadPostsTheBatteryMessage) {
    int sockets[2];
    // Datagram sockets keep message borders, so one send arrives as one notice, as on a kernel
    // uevent socket.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sockets), 0);
    auto power = Make(true, sockets[0]);
    power->StartNotifications();
    // The supplies are written before the notice is sent. The notice carries no charge, so the 42
    // and the mains state in the message can only come from these files.
    WriteSupply("BAT0", {{"type", "Battery"}, {"capacity", "42"}});
    WriteSupply("AC", {{"type", "Mains"}, {"online", "1"}});
    // The length is given because the text holds zero bytes: without it the string would end after
    // the first 25 characters. The fields make 25 + 1 + 13 + 1 + 22 + 1 = 63 bytes, the last zero
    // included.
    const std::string uevent =
        std::string("change@/power_supply/BAT0\0ACTION=change\0SUBSYSTEM=power_supply\0", 63);
    ASSERT_EQ(send(sockets[1], uevent.data(), uevent.size(), 0), static_cast<ssize_t>(uevent.size()));
    Message message;
    // The message is posted from another thread, so the test waits for it, at most five seconds.
    ASSERT_TRUE(queue_.GetWithin(message, 5000));
    EXPECT_EQ(message.message, MSG_BATTERY);
    EXPECT_EQ(message.wParam, 42u);
    EXPECT_EQ(message.lParam, 1);
    power->Shutdown();
    close(sockets[1]);
}

} // namespace
} // namespace zeplo
