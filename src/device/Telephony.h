#pragma once
#include "device/DeviceHooks.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zeplo {

class DbusConnection;
class MessageQueue;

// Call handling: pauses playback during a voice call and resumes it 3 s after. The line posts its
// call events to the window, whose procedure hands them back here, so all of it runs on the
// interface thread.
class Telephony {
public:
    virtual ~Telephony() = default;
    // At start: 0, or the line's error code (no device); a failure is only logged.
    virtual uint32_t Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void Restart() = 0; // shut down and start again, after a data call ended
    // A call event of the line, or a message that drives the simulated line; true when it was one.
    virtual bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
        (void)message;
        (void)wParam;
        (void)lParam;
        return false;
    }
};

// The calls of ModemManager's modems where there is one, else a simulated line driven by posted
// messages. hooks.WakeDisplay may be empty.
std::unique_ptr<Telephony> CreateTelephony(MessageQueue& window, DeviceHooks hooks,
                                           std::function<std::shared_ptr<DbusConnection>()> systemBus);

} // namespace zeplo
