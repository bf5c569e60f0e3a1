/*
 * Turns a stream of evdev events into window messages for one pointer and the keys. ReadFrom cuts
 * the bytes into events and passes them to Feed, which posts keys at once but only stores touch
 * values. The stored touch state takes effect in Report, when SYN_REPORT closes a group of
 * changes, so a position never mixes a new X with an old Y. With several fingers, one slot drives
 * the pointer until its finger lifts.
 */
#include "platform/window/EvdevInput.h"

#include "platform/options/PlatformOptions.h"
#include "platform/window/WindowMessages.h"

#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zeplo {
namespace {

// The key-down lParam's bit 30: the key was already down (an auto-repeat).
constexpr int64_t kKeyWasDown = int64_t{1} << 30;
// An evdev key event carries 0 for release, 1 for press and 2 for auto-repeat.
constexpr int32_t kKeyRepeat = 2;
// More fingers than any panel tracks; a stream naming a higher slot is not followed there.
constexpr size_t kMostSlots = 64;

// Places a reading within its axis as 0 to 1: on an axis from 100 to 300, 150 gives 0.25. An axis
// without extent gives 0 rather than a division by zero.
double Fraction(int32_t value, const EvdevAxis& axis) {
    const double span = static_cast<double>(axis.Maximum) - axis.Minimum;
    if (span <= 0.0) {
        return 0.0;
    }
    // A reading outside the reported range (drivers do send them) is held to the panel's edge.
    return std::clamp((static_cast<double>(value) - axis.Minimum) / span, 0.0, 1.0);
}

} // namespace

TouchProtocol TouchProtocolOf(const EvdevCapabilities& c) {
    // Slots are preferred because multi-touch drivers commonly report an emulated single touch
    // beside them.
    if (c.MultiTouchSlot && c.MultiTouchX && c.MultiTouchY) {
        return TouchProtocol::MultiTouchSlots;
    }
    if (c.AbsX && c.AbsY && c.ButtonTouch) {
        return TouchProtocol::SingleTouch;
    }
    return TouchProtocol::None;
}

uint32_t VirtualKeyOfEvdev(uint16_t code) {
    switch (code) {
    case KEY_ENTER:
    case KEY_KPENTER:
    case KEY_OK:
    case KEY_SELECT:
        return VK_RETURN;
    case KEY_ESC:
        return VK_ESCAPE;
    case KEY_SPACE:
        return VK_SPACE;
    case KEY_LEFT:
        return VK_LEFT;
    case KEY_UP:
        return VK_UP;
    case KEY_RIGHT:
        return VK_RIGHT;
    case KEY_DOWN:
        return VK_DOWN;
    case KEY_F3:
        return VK_F3;
    case KEY_F4:
        return VK_F4;
    case KEY_F6:
    case KEY_VOLUMEUP:
        return VK_F6;
    case KEY_F7:
    case KEY_VOLUMEDOWN:
        return VK_F7;
    case KEY_COMPOSE: // the menu key stands in for the phone's application key
    case KEY_MENU:
        return VK_APP_KEY_C3;
    default:
        return 0;
    }
}

uint64_t MediaCommandOfEvdev(uint16_t code) {
    switch (code) {
    case KEY_PLAYPAUSE:
    case KEY_PLAY:
    case KEY_PAUSE:
        return CMD_TOGGLE_PAUSE;
    case KEY_NEXTSONG:
        return CMD_NEXT_TRACK;
    case KEY_PREVIOUSSONG:
        return CMD_PREVIOUS_TRACK;
    default:
        return 0;
    }
}

void EvdevReader::SetPointerMapping(const PointerMapping& mapping, int32_t panelWidth, int32_t panelHeight) {
    mapping_ = mapping;
    panelWidth_ = panelWidth;
    panelHeight_ = panelHeight;
}

// Grows the slot list on demand, so the returned pointer holds only until the next growth. Null
// means the slot is 64 or higher and its values are dropped.
EvdevReader::Contact* EvdevReader::SlotContact() {
    if (slot_ >= kMostSlots) {
        return nullptr;
    }
    if (slot_ >= slots_.size()) {
        slots_.resize(slot_ + 1);
    }
    return &slots_[slot_];
}

void EvdevReader::FeedSlot(uint16_t code, int32_t value) {
    Contact* contact = SlotContact();
    if (contact == nullptr) {
        return;
    }
    if (code == ABS_MT_POSITION_X) {
        contact->RawX = value;
    } else if (code == ABS_MT_POSITION_Y) {
        contact->RawY = value;
    } else {
        // A negative tracking id means the finger lifted. The pointer slot is not released here
        // but in Report, which also has to post the button-up.
        contact->TrackingId = value < 0 ? -1 : value;
        // A finger that comes down while none drives the pointer takes it; fingers already down
        // beside it never do, as on a window system.
        if (value >= 0 && pointerSlot_ < 0) {
            pointerSlot_ = static_cast<int32_t>(slot_);
        }
    }
}

void EvdevReader::Feed(const input_event& event) {
    if (dropping_) {
        // After SYN_DROPPED the state until the next report is incomplete; the next report after
        // it carries on from what is known.
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            dropping_ = false;
        }
        return;
    }
    switch (event.type) {
    case EV_SYN:
        if (event.code == SYN_REPORT) {
            Report();
        } else if (event.code == SYN_DROPPED) {
            dropping_ = true;
        }
        return;
    case EV_KEY:
        if (event.code == BTN_TOUCH) {
            touching_ = event.value != 0;
        } else {
            Key(event.code, event.value);
        }
        return;
    case EV_ABS:
        break;
    default:
        return;
    }
    switch (event.code) {
    case ABS_X:
        rawX_ = event.value;
        return;
    case ABS_Y:
        rawY_ = event.value;
        return;
    case ABS_MT_SLOT:
        // The slot stays selected for the events that follow, across reports too, since the kernel
        // names it only when it changes.
        slot_ = static_cast<size_t>(std::max(event.value, 0));
        return;
    case ABS_MT_TRACKING_ID:
    case ABS_MT_POSITION_X:
    case ABS_MT_POSITION_Y:
        FeedSlot(event.code, event.value);
        return;
    default:
        return;
    }
}

void EvdevReader::Report() {
    bool down = false;
    int32_t rawX = 0;
    int32_t rawY = 0;
    if (panel_.Protocol == TouchProtocol::SingleTouch) {
        down = touching_;
        rawX = rawX_;
        rawY = rawY_;
    } else if (panel_.Protocol == TouchProtocol::MultiTouchSlots) {
        // The index is in range because pointerSlot_ is set only after SlotContact has made that
        // slot, and the list never shrinks.
        if (pointerSlot_ >= 0 && slots_[static_cast<size_t>(pointerSlot_)].TrackingId >= 0) {
            const Contact& contact = slots_[static_cast<size_t>(pointerSlot_)];
            down = true;
            rawX = contact.RawX;
            rawY = contact.RawY;
        } else {
            pointerSlot_ = -1;
        }
    } else {
        return;
    }
    if (!down) {
        // The button-up goes out at the last posted position. Without a preceding button-down
        // nothing is sent, so the two stay paired.
        if (pointerDown_) {
            pointerDown_ = false;
            PostPointer(WM_LBUTTONUP);
        }
        return;
    }
    // Swapping exchanges the panel's axes; the inversions name the screen's.
    const bool swap = (panel_.Calibration & kTouchSwapXY) != 0;
    // Each raw value is scaled by its own panel axis before it changes places, as the two ranges
    // may differ. Panel fractions 0.2 and 0.7 become 0.7 and 0.2 when swapped, and inverting X
    // then gives 0.3 and 0.2.
    double fx = swap ? Fraction(rawY, panel_.Y) : Fraction(rawX, panel_.X);
    double fy = swap ? Fraction(rawX, panel_.X) : Fraction(rawY, panel_.Y);
    if ((panel_.Calibration & kTouchInvertX) != 0) {
        fx = 1.0 - fx;
    }
    if ((panel_.Calibration & kTouchInvertY) != 0) {
        fy = 1.0 - fy;
    }
    int32_t x = 0;
    int32_t y = 0;
    MapPointer(mapping_, panelWidth_, panelHeight_, static_cast<float>(fx), static_cast<float>(fy), x, y);
    if (!pointerDown_) {
        pointerDown_ = true;
        lastX_ = x;
        lastY_ = y;
        // The first report of a touch posts only the button-down, which carries the position.
        // Later ones post a move only when the mapped position changes, so a finger at rest does
        // not fill the queue.
        PostPointer(WM_LBUTTONDOWN);
    } else if (x != lastX_ || y != lastY_) {
        lastX_ = x;
        lastY_ = y;
        PostPointer(WM_MOUSEMOVE);
    }
}

void EvdevReader::PostPointer(uint32_t message) {
    queue_.Post(message, 0, PointerLParam(lastX_, lastY_));
}

void EvdevReader::Key(uint16_t code, int32_t value) {
    const bool down = value != 0;
    const bool repeat = value == kKeyRepeat;
    // A media key posts its command once per press; repeats and the release are swallowed, since a
    // held play key would otherwise keep toggling.
    if (const uint64_t command = MediaCommandOfEvdev(code); command != 0) {
        if (down && !repeat) {
            queue_.Post(WM_COMMAND, command, 0);
        }
        return;
    }
    if (const uint32_t key = VirtualKeyOfEvdev(code); key != 0) {
        // A repeat is posted as another key-down with the "was down" bit set. Keys without a
        // mapping post nothing.
        queue_.Post(down ? WM_KEYDOWN : WM_KEYUP, key, repeat ? kKeyWasDown : 0);
    }
}

// Reads until the descriptor has nothing more to give. True means it is merely empty for now,
// which only a non-blocking descriptor reports; false means its end or an error.
bool EvdevReader::ReadFrom(int descriptor) {
    uint8_t buffer[64 * sizeof(input_event)];
    for (;;) {
        const size_t kept = partial_.size();
        if (kept != 0) {
            std::memcpy(buffer, partial_.data(), kept);
        }
        const ssize_t got = read(descriptor, buffer + kept, sizeof(buffer) - kept);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (got == 0) {
            return false; // the end of a recording, or the device went away
        }
        const size_t total = kept + static_cast<size_t>(got);
        const size_t whole = total / sizeof(input_event);
        for (size_t i = 0; i < whole; ++i) {
            input_event event{};
            // Copied out because the byte buffer carries no alignment guarantee for the event
            // type.
            std::memcpy(&event, buffer + i * sizeof(input_event), sizeof(event));
            Feed(event);
        }
        // Keeps the bytes of an incomplete event for the front of the next read. With 24-byte
        // events, 60 bytes give two events and leave 12. The rest is always shorter than one
        // event, so the buffer has room to read into.
        partial_.assign(buffer + whole * sizeof(input_event), buffer + total);
    }
}

} // namespace zeplo
