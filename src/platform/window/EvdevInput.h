#pragma once
// Platform-internal: the evdev reader of the window backend without a window system, for its
// backend and its tests.
#include "platform/window/MessageQueue.h"
#include "platform/window/PointerMapping.h"

#include <cstdint>
#include <string>
#include <vector>

struct input_event;

namespace zeplo {

// One axis of a touch device as EVIOCGABS reports it.
struct EvdevAxis {
    int32_t Minimum = 0;
    int32_t Maximum = 0;
};

// How a device's touches are read: the single-touch axes with BTN_TOUCH, or the multi-touch slots of
// a capacitive panel (one finger, the first one down, drives the pointer).
enum class TouchProtocol : uint8_t { None, SingleTouch, MultiTouchSlots };

struct EvdevTouchPanel {
    TouchProtocol Protocol = TouchProtocol::None;
    EvdevAxis X;
    EvdevAxis Y;
    uint8_t Calibration = 0; // the TouchCalibration bits of the platform options
};

// What a device can report, as the EVIOCGBIT masks say.
struct EvdevCapabilities {
    bool AbsX = false;
    bool AbsY = false;
    bool ButtonTouch = false;
    bool MultiTouchSlot = false;
    bool MultiTouchX = false;
    bool MultiTouchY = false;
    bool AnyKnownKey = false; // one of the keys that become key messages
};

// The touch protocol a device supports; multi-touch slots are preferred where both are there, as
// such panels emulate the single-touch axes from the same fingers.
TouchProtocol TouchProtocolOf(const EvdevCapabilities& capabilities);

// The virtual key or media command of an evdev key code; 0 when the program has no use for it.
uint32_t VirtualKeyOfEvdev(uint16_t code);
uint64_t MediaCommandOfEvdev(uint16_t code);

// Turns one device's input_event stream into window messages on the queue: touches become
// WM_LBUTTONDOWN / WM_MOUSEMOVE / WM_LBUTTONUP in layout units at each SYN_REPORT, keys WM_KEYDOWN
// / WM_KEYUP (an auto-repeat sets lParam bit 30) or WM_COMMAND. The panel covers the whole back
// buffer; the pointer mapping turns it by the orientation.
class EvdevReader {
public:
    EvdevReader(MessageQueue& queue, const EvdevTouchPanel& panel) : queue_(queue), panel_(panel) {}

    void SetPointerMapping(const PointerMapping& mapping, int32_t panelWidth, int32_t panelHeight);
    void Feed(const input_event& event);
    // Reads what descriptor has ready (a device node, a file or a pipe) until it would block or
    // ends. False when it has ended or failed, so the caller stops watching it.
    bool ReadFrom(int descriptor);

private:
    struct Contact {
        int32_t TrackingId = -1;
        int32_t RawX = 0;
        int32_t RawY = 0;
    };
    void Report();
    void PostPointer(uint32_t message);
    void Key(uint16_t code, int32_t value);
    void FeedSlot(uint16_t code, int32_t value);
    Contact* SlotContact(); // nullptr past the slots followed

    MessageQueue& queue_;
    EvdevTouchPanel panel_;
    PointerMapping mapping_;
    int32_t panelWidth_ = 0;
    int32_t panelHeight_ = 0;

    // Single touch: the axes and the button as the last report left them.
    int32_t rawX_ = 0;
    int32_t rawY_ = 0;
    bool touching_ = false;
    // Multi-touch: the slots seen so far, the one being reported, and the pointer's.
    std::vector<Contact> slots_;
    size_t slot_ = 0;
    int32_t pointerSlot_ = -1;

    bool pointerDown_ = false; // as the window messages have it
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
    bool dropping_ = false;        // the kernel dropped events: skip to the next report
    std::vector<uint8_t> partial_; // the start of an event a read cut
};

} // namespace zeplo
