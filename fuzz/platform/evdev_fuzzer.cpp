/*
 * Turns the input into a touch panel description and a run of kernel input events, feeds them to
 * an EvdevReader and checks the messages it posts. The first four bytes choose protocol,
 * calibration, axis ranges and screen mapping; the rest is read as events. The queue is emptied
 * after each event, and one flag carries the pointer's state from message to message.
 */
#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/window/EvdevInput.h"
#include "platform/window/WindowMessages.h"

// Any event stream a device (or a broken driver) may deliver: the pointer stays on the screen, a
// press comes before its moves and its release, and nothing else but keys and commands is posted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    using namespace zeplo;
    EvdevTouchPanel panel;
    panel.Protocol = static_cast<TouchProtocol>(data[0] % 3);
    panel.Calibration = static_cast<uint8_t>(data[1] & 7);
    // The signed bytes scale to -8192..8128, so the axis pairs can come out empty or inverted: a
    // byte of 64 makes X {4096, 4095}, and 0 makes Y {0, 0}.
    panel.X = {static_cast<int8_t>(data[2]) * 64, 4095};
    panel.Y = {0, static_cast<int8_t>(data[3]) * 64};
    static const PointerMapping kMappings[] = {{240, 320, 0, 1}, {480, 640, 1, 2}, {320, 320, 4, 1}};
    const PointerMapping& mapping = kMappings[data[1] % 3];
    // Any orientation but 0 swaps the sides before scaling: 480x640 with scale 2 gives 320 wide
    // and 240 high.
    const int32_t width =
        (mapping.Orientation == 0 ? mapping.BufferWidth : mapping.BufferHeight) / mapping.Scale;
    const int32_t height =
        (mapping.Orientation == 0 ? mapping.BufferHeight : mapping.BufferWidth) / mapping.Scale;
    MessageQueue queue;
    EvdevReader reader(queue, panel);
    reader.SetPointerMapping(mapping, mapping.BufferWidth, mapping.BufferHeight);
    bool down = false;
    for (size_t at = 4; at + 8 <= size; at += 8) {
        input_event event{};
        std::memcpy(&event.type, data + at, 2);
        std::memcpy(&event.code, data + at + 2, 2);
        std::memcpy(&event.value, data + at + 4, 4);
        event.type %= EV_MAX + 1; // mostly the types a device sends
        reader.Feed(event);
        Message m;
        while (queue.GetWithin(m, 0)) {
            if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_COMMAND) {
                continue;
            }
            const bool pointer =
                m.message == WM_LBUTTONDOWN || m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP;
            const int64_t x = m.lParam & 0xFFFF;
            const int64_t y = (m.lParam >> 16) & 0xFFFF;
            // A coordinate of -1 reads as 65535 through the 16-bit mask and fails the size test.
            // The last comparison rejects a press while down as well as a move or release while
            // up.
            if (!pointer || x >= width || y >= height || (m.message == WM_LBUTTONDOWN) == down) {
                abort();
            }
            down = m.message != WM_LBUTTONUP;
        }
    }
    return 0;
}
