/*
 * Feeds hand-built kernel input events to the evdev reader and compares the window messages it
 * posts, written as short strings such as "down 120,160". In most tests the events pass through a
 * temporary file, the reader and the fixture's queue, which is then drained. One test uses a pipe
 * instead, to split events between reads. The last tests work on the window backend itself:
 * refusing a wrong device, waking on a post from another thread, and turning SIGTERM into a close
 * message.
 */
#include "platform/window/EvdevInput.h"

#include "platform/options/PlatformOptions.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowMessages.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace zeplo {
namespace {

// A recorded event stream, as a device node would deliver it.
struct Recording {
    std::vector<input_event> Events;
    Recording& Abs(uint16_t code, int32_t value) { return Add(EV_ABS, code, value); }
    Recording& Key(uint16_t code, int32_t value) { return Add(EV_KEY, code, value); }
    Recording& Report() { return Add(EV_SYN, SYN_REPORT, 0); }
    // Returns the recording itself so that calls chain in the order a device would send them. The
    // time stamp stays zero.
    Recording& Add(uint16_t type, uint16_t code, int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        Events.push_back(event);
        return *this;
    }
    // A single-touch panel's report of one finger position.
    Recording& Touch(int32_t x, int32_t y) { return Abs(ABS_X, x).Abs(ABS_Y, y).Report(); }
};

std::string Describe(const Message& m) {
    if (m.message == WM_LBUTTONDOWN || m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
        const char* name = m.message == WM_LBUTTONDOWN ? "down" : m.message == WM_MOUSEMOVE ? "move" : "up";
        // The position is packed with x in the low 16 bits and y in the next 16: an lParam of
        // 10485880 is 160 * 65536 + 120 and reads "120,160".
        return std::string(name) + " " + std::to_string(m.lParam & 0xFFFF) + "," +
               std::to_string((m.lParam >> 16) & 0xFFFF);
    }
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
        // Bit 30 says that the key was already down before this message, which marks an
        // auto-repeat.
        return std::string(m.message == WM_KEYDOWN ? "keydown " : "keyup ") + std::to_string(m.wParam) +
               ((m.lParam & (int64_t{1} << 30)) != 0 ? " repeat" : "");
    }
    return "message " + std::to_string(m.message) + " " + std::to_string(m.wParam);
}

class EvdevInputTest : public ::testing::Test {
protected:
    // A resistive panel of 0..4095 on both axes over a 240 x 320 screen at single resolution.
    EvdevTouchPanel Panel(TouchProtocol protocol = TouchProtocol::SingleTouch, uint8_t calibration = 0) {
        EvdevTouchPanel panel;
        panel.Protocol = protocol;
        panel.X = {0, 4095};
        panel.Y = {0, 4095};
        panel.Calibration = calibration;
        return panel;
    }

    // Plays the recording through the reader from a file, as from a device node, and returns the
    // window messages it posted.
    std::vector<std::string> Play(const EvdevTouchPanel& panel, const Recording& recording,
                                  const PointerMapping& mapping = {240, 320, 0, 1}) {
        // mkstemp writes the unique name over the six X characters in place, so the path has to be
        // a writable string.
        std::string path = ::testing::TempDir() + "/evdev-recording-XXXXXX";
        const int writer = mkstemp(path.data());
        EXPECT_GE(writer, 0);
        const auto size = static_cast<ssize_t>(recording.Events.size() * sizeof(input_event));
        EXPECT_EQ(write(writer, recording.Events.data(), static_cast<size_t>(size)), size);
        close(writer);
        // Opened anew, so reading starts at offset 0 instead of where the writer stopped.
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A fresh reader for each recording: no finger, slot or half-read event carries over from
        // an earlier call in the same test, although the queue is shared.
        EvdevReader reader(queue, panel);
        reader.SetPointerMapping(mapping, 240, 320);
        EXPECT_FALSE(reader.ReadFrom(descriptor)) << "a recording ends";
        close(descriptor);
        std::remove(path.c_str());
        return Drain();
    }

    std::vector<std::string> Drain() {
        std::vector<std::string> posted;
        Message m;
        // A wait of 0 takes what is already queued and ends at the first empty look, so this must
        // run after the reader has finished.
        while (queue.GetWithin(m, 0)) {
            posted.push_back(Describe(m));
        }
        return posted;
    }

    MessageQueue queue;
};

TEST_F(EvdevInputTest, ASingleTouchPanelPressesMovesAndReleasesInLayoutUnits) {
    Recording r;
    // The button and both axes come before the report, and they give one press at the final
    // position, not one message per event.
    r.Key(BTN_TOUCH, 1).Touch(0, 0);
    // The 4096 raw steps spread over 240 by 320 units: 2048 * 240 / 4096 = 120 and 2048 * 320 /
    // 4096 = 160. For 2049 the x value is 120.06, which still rounds down to 120.
    r.Touch(2048, 2048);
    r.Abs(ABS_X, 2049).Report(); // the same layout unit: no move
    // The highest raw value lands on the last unit, 239 and 319, and not one past the edge.
    r.Touch(4095, 4095);
    r.Key(BTN_TOUCH, 0).Report();
    r.Touch(1000, 1000); // the finger is up: the axes alone are no touch
    EXPECT_EQ(Play(Panel(), r),
              (std::vector<std::string>{"down 0,0", "move 120,160", "move 239,319", "up 239,319"}));
}

TEST_F(EvdevInputTest, RotationScaleAndCalibrationMapThePanelOntoTheScreen) {
    // Unchanged, the point gives 1024 * 240 / 4096 = 60 and 3072 * 320 / 4096 = 240. Swapping the
    // axes first gives 180 and 80. Inverting x turns 1024 into 4095 - 1024 = 3071, hence 179. In
    // the doubled case 120 by 480 screen pixels are divided by the scale of 2, back to 60 by 240.
    const struct {
        const char* name;
        uint8_t calibration;
        PointerMapping mapping;
        const char* point; // of the raw point (1024, 3072): a quarter across, three quarters down
    } cases[] = {
        {"as mounted", 0, {240, 320, 0, 1}, "down 60,240"},
        {"swapped", kTouchSwapXY, {240, 320, 0, 1}, "down 180,80"},
        {"x inverted", kTouchInvertX, {240, 320, 0, 1}, "down 179,240"},
        {"y inverted", kTouchInvertY, {240, 320, 0, 1}, "down 60,79"},
        {"doubled", 0, {480, 640, 0, 2}, "down 60,240"},
        // At 90 degrees the user's x runs up the panel's y axis.
        {"turned 90", 0, {240, 320, 1, 1}, "down 79,60"},
    };
    for (const auto& c : cases) {
        Recording r;
        r.Key(BTN_TOUCH, 1).Touch(1024, 3072);
        const std::vector<std::string> posted =
            Play(Panel(TouchProtocol::SingleTouch, c.calibration), r, c.mapping);
        // Has to stop the test on a mismatch, as the next line indexes the first message.
        ASSERT_EQ(posted.size(), 1u) << c.name;
        EXPECT_EQ(posted[0], c.point) << c.name;
    }
}

TEST_F(EvdevInputTest, OnACapacitivePanelTheFirstFingerDownDrivesThePointer) {
    Recording r;
    // A slot event selects the finger that the following ABS_MT events describe. A tracking id of
    // zero or more starts a contact there, and -1 ends it.
    r.Abs(ABS_MT_SLOT, 0)
        .Abs(ABS_MT_TRACKING_ID, 7)
        .Abs(ABS_MT_POSITION_X, 0)
        .Abs(ABS_MT_POSITION_Y, 0)
        .Report();
    // A second finger comes down and moves; the first one moves in the same report.
    r.Abs(ABS_MT_SLOT, 1)
        .Abs(ABS_MT_TRACKING_ID, 8)
        .Abs(ABS_MT_POSITION_X, 4095)
        .Abs(ABS_MT_POSITION_Y, 4095);
    // Slot 0 must be selected again, or the new x would go to the second finger. Both fingers
    // changed in this report, yet only the first one's move to 120 is posted.
    r.Abs(ABS_MT_SLOT, 0).Abs(ABS_MT_POSITION_X, 2048).Report();
    r.Abs(ABS_MT_SLOT, 1).Abs(ABS_MT_POSITION_X, 3000).Report();
    // The first finger lifts: the pointer is released and the second finger never takes over.
    r.Abs(ABS_MT_SLOT, 0).Abs(ABS_MT_TRACKING_ID, -1).Report();
    // The second finger is still down, but it was not the one that pressed, so its moves stay
    // silent after the first has lifted.
    r.Abs(ABS_MT_SLOT, 1).Abs(ABS_MT_POSITION_X, 100).Report();
    // No slot event is needed: slot 1 is still the selected one, so this lifts the second finger.
    r.Abs(ABS_MT_TRACKING_ID, -1).Report();
    // A new touch in a slot far past any panel's is not followed; one in slot 2 is.
    r.Abs(ABS_MT_SLOT, 5000).Abs(ABS_MT_TRACKING_ID, 9).Abs(ABS_MT_POSITION_X, 5).Report();
    // With all earlier fingers up, a new contact may press again, whatever its slot number.
    r.Abs(ABS_MT_SLOT, 2)
        .Abs(ABS_MT_TRACKING_ID, 10)
        .Abs(ABS_MT_POSITION_X, 4095)
        .Abs(ABS_MT_POSITION_Y, 0)
        .Report();
    EXPECT_EQ(Play(Panel(TouchProtocol::MultiTouchSlots), r),
              (std::vector<std::string>{"down 0,0", "move 120,0", "up 120,0", "down 239,0"}));
}

TEST_F(EvdevInputTest, EventsTheKernelDroppedAreSkippedToTheNextReport) {
    Recording r;
    r.Key(BTN_TOUCH, 1).Touch(0, 0);
    // The x value came before the drop and is kept. The y value and the release after it are
    // discarded up to and including the report, so the finger still counts as down.
    r.Abs(ABS_X, 2048).Add(EV_SYN, SYN_DROPPED, 0).Abs(ABS_Y, 4095).Key(BTN_TOUCH, 0).Report();
    // The x kept from before gives 120 and this y gives 160, hence one move to 120,160.
    r.Abs(ABS_Y, 2048).Report(); // carries on from what is known
    EXPECT_EQ(Play(Panel(), r), (std::vector<std::string>{"down 0,0", "move 120,160"}));
}

TEST_F(EvdevInputTest, KeypadKeysBecomeKeyMessagesAndMediaKeysCommands) {
    Recording r;
    // The event value is 1 for a press, 2 for an auto-repeat and 0 for a release.
    r.Key(KEY_DOWN, 1).Key(KEY_DOWN, 2).Key(KEY_DOWN, 0).Report();
    // No report follows these keys, and their messages are posted all the same. KEY_A yields no
    // message, and the lone release of KEY_COMPOSE yields just a keyup.
    r.Key(KEY_VOLUMEUP, 1).Key(KEY_ENTER, 1).Key(KEY_A, 1).Key(KEY_COMPOSE, 0);
    // A media key posts its command on the press alone, so the repeat and the release add nothing.
    // Message 273 is 0x0111, WM_COMMAND.
    r.Key(KEY_NEXTSONG, 1).Key(KEY_NEXTSONG, 2).Key(KEY_NEXTSONG, 0);
    EXPECT_EQ(Play(Panel(TouchProtocol::None), r),
              (std::vector<std::string>{"keydown 40", "keydown 40 repeat", "keyup 40", "keydown 117",
                                        "keydown 13", "keyup 195", "message 273 102"}));
}

TEST_F(EvdevInputTest, APipeMayCutAnEventAnywhere) {
    int ends[2];
    // Non-blocking, because the same thread writes and reads: a read that blocked on the empty
    // pipe would never let the next piece be written.
    ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    Recording r;
    r.Key(BTN_TOUCH, 1).Touch(2048, 2048).Key(BTN_TOUCH, 0).Report();
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.Events.data());
    const size_t size = r.Events.size() * sizeof(input_event);
    // One reader serves the whole loop, since it has to hold the start of a cut event until the
    // rest arrives.
    EvdevReader reader(queue, Panel());
    reader.SetPointerMapping({240, 320, 0, 1}, 240, 320);
    // On 64-bit Linux an event takes 24 bytes, which 7 does not divide, so the cuts fall at
    // changing places inside the events.
    for (size_t at = 0; at < size; at += 7) {
        ASSERT_EQ(write(ends[1], bytes + at, std::min<size_t>(7, size - at)),
                  static_cast<ssize_t>(std::min<size_t>(7, size - at)));
        EXPECT_TRUE(reader.ReadFrom(ends[0])) << "an open pipe with nothing more waiting";
    }
    // Once the last writing end is closed, a read reports the end of the stream instead of
    // "nothing yet", and ReadFrom turns false.
    close(ends[1]);
    EXPECT_FALSE(reader.ReadFrom(ends[0]));
    close(ends[0]);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"down 120,160", "up 120,160"}));
}

TEST_F(EvdevInputTest, APanelIsTouchByItsSlotsOrItsAxesAndButton) {
    // The first three flags together make a single-touch panel and the next three a slot panel.
    // Where both sets are present the slots win. Two flags out of a set are not enough, as the
    // last two rows show.
    const struct {
        EvdevCapabilities capabilities;
        TouchProtocol protocol;
    } cases[] = {
        {{true, true, true, false, false, false, false}, TouchProtocol::SingleTouch},
        {{true, true, true, true, true, true, false}, TouchProtocol::MultiTouchSlots},
        {{false, false, false, true, true, true, false}, TouchProtocol::MultiTouchSlots},
        {{true, true, false, false, false, false, true}, TouchProtocol::None}, // a joystick's axes
        {{false, false, false, true, true, false, false}, TouchProtocol::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TouchProtocolOf(c.capabilities), c.protocol);
    }
}

TEST(EvdevWindow, APanelNamedOnTheCommandLineMustBeATouchOrKeyDevice) {
    MessageQueue queue;
    const std::string plainFile = ::testing::TempDir() + "/evdev-plain-" + std::to_string(getpid());
    // Leaves an empty regular file, which can be opened but is no input device. The other name
    // fails already at opening.
    std::fclose(std::fopen(plainFile.c_str(), "wb"));
    for (const std::string& named : {std::string("/nonexistent/event9"), plainFile}) {
        PlatformOptions options;
        options.InputDevice = named;
        SetCurrentPlatformOptions(options);
        const std::unique_ptr<WindowBackend> window = CreateEvdevWindow();
        window->SetQueue(&queue);
        std::string error;
        EXPECT_FALSE(window->Create("Zeplo", 240, 320, false, error));
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_FALSE(window->Exists());
    }
    std::remove(plainFile.c_str());
    // The options are shared by the whole process. Left as they were, they would point later
    // windows at the removed file.
    SetCurrentPlatformOptions(PlatformOptions{});
}

TEST(EvdevWindow, APostFromAnotherThreadWakesTheWaitingWindow) {
    const std::unique_ptr<WindowBackend> window = CreateEvdevWindow();
    // The two are tied both ways: the queue waits inside the window, and the window is given the
    // queue for its own messages.
    MessageQueue queue(window.get());
    window->SetQueue(&queue);
    // The post may come before or after Get starts to wait, and the test must pass either way.
    std::thread poster([&queue] { queue.Post(WM_COMMAND, CMD_NEXT_TRACK, 0); });
    Message m;
    ASSERT_TRUE(queue.Get(m)); // waits in the window until the post wakes it
    EXPECT_EQ(m.message, WM_COMMAND);
    poster.join();
}

TEST(EvdevWindow, AQuitSignalBecomesAnOrderedClose) {
    const std::unique_ptr<WindowBackend> window = CreateEvdevWindow();
    MessageQueue queue(window.get());
    window->SetQueue(&queue);
    std::string error;
    ASSERT_TRUE(window->Create("Zeplo", 240, 320, false, error)) << error; // keys only, where no panel is
    // The assertion on Create matters here: with the default action still in place, this signal
    // would end the test process.
    ASSERT_EQ(raise(SIGTERM), 0);
    Message m;
    ASSERT_TRUE(queue.Get(m));
    EXPECT_EQ(m.message, WM_CLOSE);
    window->Destroy();
    struct sigaction now {};
    // A null new action only queries the current one.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the window gives the signals back";
}

} // namespace
} // namespace zeplo
