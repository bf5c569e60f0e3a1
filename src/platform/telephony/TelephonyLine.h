#pragma once
#include <cstdint>
#include <memory>

#include "platform/window/MessageQueue.h"

namespace zeplo {

class DbusConnection;

// The three call events the player reacts to; each says whether the call is a voice call.
enum class CallEventKind : uint8_t { Offered = 1, Dialling = 2, Ended = 3 };

struct CallEvent {
    CallEventKind kind = CallEventKind::Ended;
    bool voice = false;
};

// Posted to the interface thread by every line: wParam the CallEventKind, lParam 1 for a voice call.
constexpr uint32_t MSG_CALL_EVENT = 0x8F10;
// Drives the simulated line from other programs (zeplo-post): the same parameters as MSG_CALL_EVENT.
constexpr uint32_t MSG_SIMULATED_CALL = 0x8F11;

// The answers of the line's set-up, with the numbers the telephony interface gives them.
constexpr uint32_t kLineOk = 0;
constexpr uint32_t kLineErrNoDevice = 0x80000042;

// False for parameters that name no event.
inline bool DecodeCallEvent(uint64_t wParam, int64_t lParam, CallEvent* event) {
    if (wParam < static_cast<uint64_t>(CallEventKind::Offered) ||
        wParam > static_cast<uint64_t>(CallEventKind::Ended)) {
        return false;
    }
    *event = {static_cast<CallEventKind>(wParam), lParam == 1};
    return true;
}

// A source of call events. Open and Close are called on the interface thread; between them the line
// posts its events to the queue as MSG_CALL_EVENT, from whichever thread learns of them.
class TelephonyLine {
public:
    virtual ~TelephonyLine() = default;
    // kLineOk, or kLineErrNoDevice when there is no line to listen to.
    virtual uint32_t Open(MessageQueue& queue) = 0;
    virtual void Close() = 0;
    // The window procedure offers each message that may drive a line; true when it was this line's.
    virtual bool HandleMessage(const Message& message) {
        (void)message;
        return false;
    }
    virtual const char* Name() const = 0;
};

// The calls of every modem ModemManager knows (its Voice interface), and the end of a data bearer as
// the end of a call that is not a voice call.
std::unique_ptr<TelephonyLine> CreateModemManagerLine(DbusConnection& systemBus);
// A line without a modem, driven by MSG_SIMULATED_CALL: for devices without one, and for scripts.
std::unique_ptr<TelephonyLine> CreateSimulatedLine();

} // namespace zeplo
