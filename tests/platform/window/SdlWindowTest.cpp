/*
 * Feeds synthetic SDL events through a window and checks the messages that come out of the message
 * queue. The fixture joins window and queue in both directions: the window delivers into the
 * queue, and the queue holds a pointer to the window it waits on. A test pushes events with the
 * Push helpers, collects the result with Drain, and compares message, wParam and the packed point
 * in lParam. Other tests check timers and posts from a second thread against the same wait. The
 * last test leaves the fixture aside and opens a window under SDL's dummy driver.
 */
#include "platform/window/SdlWindow.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace zeplo {
namespace {

// A real SDL window under the offscreen driver; events are pushed into SDL's queue and read back
// from the message queue as the interface thread would.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver from this variable when the video subsystem starts, so it has
        // to be set before Create.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window.SetQueue(&queue);
        std::string error;
        ASSERT_TRUE(window.Create("Zeplo", 480, 640, false, error)) << error;
        // Zero buffer sizes mean the buffer is as large as the window, so only the scale of 2
        // acts: window pixel (100, 201) becomes layout point (50, 100).
        window.SetPointerMapping(PointerMapping{0, 0, 0, 2});
        Message m;
        // Tests compare exact message counts, so anything left over from opening the window would
        // shift their indexes. The loop ends once 20 ms pass without a message.
        while (queue.GetWithin(m, 20)) { // whatever the window's own start-up produced
        }
    }
    void TearDown() override { window.Destroy(); }

    // SDL copies the event into its queue, so the address of the by-value parameter is enough. The
    // result 1 means queued; 0 would mean an event filter dropped it.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void PushKey(uint32_t type, int32_t keycode, uint8_t repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = keycode;
        e.key.repeat = repeat;
        Push(e);
    }
    // Motion and button events are different members of the SDL_Event union, so the coordinates
    // and the source id must go into the member that matches the type.
    void PushMouse(uint32_t type, int32_t x, int32_t y, uint32_t which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // SDL gives finger positions as fractions of the window, not as pixels: in the 480 x 640
    // window, 0.5 and 0.25 stand for pixel (240, 160).
    void PushFinger(uint32_t type, int64_t finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // Reads until 30 ms pass with no message. That makes the absence of a message testable too: an
    // event that should be ignored simply does not add to the count.
    std::vector<Message> Drain() {
        std::vector<Message> got;
        Message m;
        while (queue.GetWithin(m, 30)) {
            got.push_back(m);
        }
        return got;
    }

    SdlWindow window;
    // Declared after the window because it is built from the window's address; being destroyed in
    // reverse order, it also goes first.
    MessageQueue queue{&window};
};

// Packs a point as lParam carries it, x in the low 16 bits and y above them: Point(50, 100) is 50
// + 100 * 65536. It holds for coordinates from 0 to 65535, since a negative x would overwrite the
// y bits.
int64_t Point(int64_t x, int64_t y) {
    return x | (y << 16);
}

TEST_F(SdlWindowTest, KeysGetThroughAFrameTimerThatIsAlwaysDue) {
    // A period of 0 makes the timer due at every look, so a queue that served timers first would
    // never get to the key. The loop below accepts up to five messages, and the key must be among
    // them.
    queue.SetTimer(1029, 0);
    PushKey(SDL_KEYDOWN, SDLK_F6);
    Message m;
    bool keySeen = false;
    for (int i = 0; i < 5 && !keySeen; ++i) {
        ASSERT_TRUE(queue.GetWithin(m, 100));
        keySeen = m.message == WM_KEYDOWN && m.wParam == VK_F6;
    }
    EXPECT_TRUE(keySeen);
    queue.KillTimer(1029);
}

TEST_F(SdlWindowTest, MouseBecomesButtonMessagesInLayoutUnitsAndMovesOnlyWhilePressed) {
    PushMouse(SDL_MOUSEMOTION, 10, 10); // hover: nothing
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 201);
    PushMouse(SDL_MOUSEMOTION, 120, 300);
    PushMouse(SDL_MOUSEBUTTONUP, 130, 310);
    PushMouse(SDL_MOUSEMOTION, 140, 320);
    PushMouse(SDL_MOUSEBUTTONDOWN, -20, 50); // a drag that went outside is clamped to the edge
    const auto got = Drain();
    // Six events give four messages: the motion before the first press and the one after the
    // release are dropped.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    // The odd y of 201 is halved and rounded down to 100.
    EXPECT_EQ(got[0].lParam, Point(50, 100));
    EXPECT_EQ(got[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[1].lParam, Point(60, 150));
    EXPECT_EQ(got[2].message, WM_LBUTTONUP);
    EXPECT_EQ(got[2].lParam, Point(65, 155));
    EXPECT_EQ(got[3].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[3].lParam, Point(0, 25));
}

TEST_F(SdlWindowTest, PointerPositionsAreMappedThroughTheBackBufferAndTheOrientation) {
    // The 480 x 640 window shows a 240 x 320 back buffer stretched: window pixels are halved.
    window.SetPointerMapping(PointerMapping{240, 320, 0, 1});
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    PushMouse(SDL_MOUSEBUTTONUP, 100, 200);
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam, Point(50, 100));
    // A 480 x 640 panel turned by 90 degrees at scale 2: the user's x runs up from the bottom row.
    window.SetPointerMapping(PointerMapping{480, 640, 1, 2});
    // The added half pixel puts the fraction in the middle of pixel (100, 200), so float rounding
    // cannot tip it into a neighbour.
    PushFinger(SDL_FINGERDOWN, 3, 100.5f / 480, 200.5f / 640);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    // The user's x counts up from the bottom row, 639 - 200 = 439, halved to 219; the user's y is
    // the native x, 100 / 2 = 50.
    EXPECT_EQ(got[0].lParam, Point((639 - 200) / 2, 100 / 2));
}

TEST_F(SdlWindowTest, OneFingerDrivesThePointerAndItsMouseCopyIsIgnored) {
    PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    PushMouse(SDL_MOUSEBUTTONDOWN, 240, 160, SDL_TOUCH_MOUSEID); // SDL's synthetic copy
    PushFinger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);                   // a second finger
    PushFinger(SDL_FINGERMOTION, 8, 0.2f, 0.2f);
    PushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    PushFinger(SDL_FINGERUP, 7, 0.75f, 0.5f);
    PushMouse(SDL_MOUSEBUTTONUP, 240, 160, SDL_TOUCH_MOUSEID);
    const auto got = Drain();
    // Only finger 7 comes through. While it is down, finger 8 and the events carrying SDL's touch
    // mouse id add nothing.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[0].lParam, Point(120, 80));
    EXPECT_EQ(got[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[1].lParam, Point(120, 160));
    EXPECT_EQ(got[2].message, WM_LBUTTONUP);
    // The release carries its own position instead of repeating the last move: 0.75 * 480 / 2 =
    // 180 and 0.5 * 640 / 2 = 160.
    EXPECT_EQ(got[2].lParam, Point(180, 160));
}

TEST_F(SdlWindowTest, KeysMediaKeysFocusAndCloseBecomeWindowMessages) {
    struct Case {
        uint32_t type;
        int32_t keycode;
        uint32_t message;
        uint64_t wParam;
    };
    // Volume keys share the codes of F6 and F7, while media keys turn into WM_COMMAND with the
    // command number in wParam. Rows are pushed in this order and checked by index, so each row
    // must yield exactly one message.
    const Case cases[] = {
        {SDL_KEYDOWN, SDLK_UP, WM_KEYDOWN, VK_UP},
        {SDL_KEYUP, SDLK_UP, WM_KEYUP, VK_UP},
        {SDL_KEYDOWN, SDLK_DOWN, WM_KEYDOWN, VK_DOWN},
        {SDL_KEYDOWN, SDLK_LEFT, WM_KEYDOWN, VK_LEFT},
        {SDL_KEYDOWN, SDLK_RIGHT, WM_KEYDOWN, VK_RIGHT},
        {SDL_KEYDOWN, SDLK_RETURN, WM_KEYDOWN, VK_RETURN},
        {SDL_KEYDOWN, SDLK_F3, WM_KEYDOWN, VK_F3},
        {SDL_KEYDOWN, SDLK_F4, WM_KEYDOWN, VK_F4},
        {SDL_KEYDOWN, SDLK_F6, WM_KEYDOWN, VK_F6},
        {SDL_KEYDOWN, SDLK_F7, WM_KEYDOWN, VK_F7},
        {SDL_KEYUP, SDLK_APPLICATION, WM_KEYUP, VK_APP_KEY_C3},
        {SDL_KEYDOWN, SDLK_VOLUMEUP, WM_KEYDOWN, VK_F6},
        {SDL_KEYDOWN, SDLK_VOLUMEDOWN, WM_KEYDOWN, VK_F7},
        {SDL_KEYDOWN, SDLK_AUDIOPLAY, WM_COMMAND, 101},
        {SDL_KEYDOWN, SDLK_AUDIONEXT, WM_COMMAND, 102},
        {SDL_KEYDOWN, SDLK_AUDIOPREV, WM_COMMAND, 103},
    };
    for (const Case& c : cases) {
        PushKey(c.type, c.keycode);
    }
    PushKey(SDL_KEYUP, SDLK_AUDIOPLAY); // a media key's release means nothing
    PushKey(SDL_KEYDOWN, SDLK_q);       // a key the program does not use
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    Push(e);
    // The event is a union, so it is cleared before its type changes, or bytes of the window event
    // would remain in it.
    e = SDL_Event{};
    e.type = SDL_QUIT;
    Push(e);

    const auto got = Drain();
    // The four extra messages are focus lost, focus gained, restored and quit. The media key
    // release and the unused key in between must add none.
    ASSERT_EQ(got.size(), std::size(cases) + 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(got[i].message, cases[i].message) << i;
        EXPECT_EQ(got[i].wParam, cases[i].wParam) << i;
    }
    EXPECT_EQ(got[std::size(cases)].message, WM_KILLFOCUS);
    EXPECT_EQ(got[std::size(cases) + 1].message, WM_SETFOCUS);
    EXPECT_EQ(got[std::size(cases) + 2].message, WM_SHOWWINDOW);
    EXPECT_EQ(got[std::size(cases) + 2].wParam, 1u);
    EXPECT_EQ(got[std::size(cases) + 3].message, WM_CLOSE);
}

TEST_F(SdlWindowTest, OnlyATurnOfTheDisplayReportsADisplayChangeAndAResizeDoesNot) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 300;
    e.window.data2 = 200;
    Push(e);
    e = SDL_Event{};
    e.type = SDL_DISPLAYEVENT;
    e.display.event = SDL_DISPLAYEVENT_ORIENTATION;
    e.display.data1 = SDL_ORIENTATION_LANDSCAPE;
    Push(e);

    const auto got = Drain();
    // The size change was pushed first, so a message for it would show up both in this count and
    // at index 0.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_WININICHANGE);
    EXPECT_EQ(got[0].wParam, SETTINGCHANGE_DISPLAY);
}

TEST_F(SdlWindowTest, AutoRepeatedKeyDownsArriveMarkedAsRepeats) {
    PushKey(SDL_KEYDOWN, SDLK_RIGHT);
    PushKey(SDL_KEYDOWN, SDLK_RIGHT, 1);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    // Bit 30 of a WM_KEYDOWN lParam says that the key was already down, which is how a receiver
    // tells a held key from a new press.
    EXPECT_EQ(got[0].lParam & (int64_t{1} << 30), 0);
    EXPECT_NE(got[1].lParam & (int64_t{1} << 30), 0);
}

TEST_F(SdlWindowTest, PostFromAnotherThreadWakesAnInfiniteWait) {
    std::thread poster([this] {
        // The pause gives the main thread time to enter Get, so that the post has to wake a wait
        // already under way and not just be found on arrival.
        SDL_Delay(50);
        queue.Post(0x8013, 4, 5);
    });
    Message m;
    ASSERT_TRUE(queue.Get(m));
    poster.join();
    EXPECT_EQ(m.message, 0x8013u);
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(SdlWindowTest, TimersStillFireWhileWaitingOnSdl) {
    queue.SetTimer(1031, 20);
    Message m;
    // No SDL event is pushed here, so the wait must end by itself when the 20 ms timer falls due,
    // well inside the limit of one second.
    ASSERT_TRUE(queue.GetWithin(m, 1000));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 1031u);
}

TEST(SdlWindowDummy, OpensUnderTheDummyDriverAndReportsItsSize) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlWindow window;
    MessageQueue queue{&window};
    window.SetQueue(&queue);
    std::string error;
    ASSERT_TRUE(window.Create("Zeplo", 240, 320, false, error)) << error;
    int32_t w = 0;
    int32_t h = 0;
    window.SizeInPixels(w, h);
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    // These calls have no result to check. The test asks only that they return under a driver with
    // no real screen behind it.
    window.SetCursor(CursorShape::Wait);
    window.Minimise();
    window.Show();
    window.Raise();
    window.Destroy();
    queue.Post(0x8003); // a post after the window is gone must still be safe
    Message m;
    EXPECT_TRUE(queue.GetWithin(m, 100));
}

} // namespace
} // namespace zeplo
