#pragma once
#include "device/DeviceHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeplo {

class DbusConnection;
class DisplayPower;
class MessageQueue;

// Power, display-off, keep-awake and battery: the start-up set-up and its undoing, the periodic
// timers, and what the window procedure hands on. Called on the interface thread; the notification
// thread reaches the window only by posting the battery message.
class PowerManager {
public:
    virtual ~PowerManager() = default;
    virtual void StartNotifications() = 0; // at window creation
    virtual void SetUp() = 0;              // display-off support, keep-awake period, power requirements
    virtual void PollBattery() = 0;        // the first battery reading at start
    virtual void Shutdown() = 0;           // undoes SetUp and stops the notification thread
    virtual void SetAllTimers() = 0;       // frame, clock, keep-awake and display-off timers
    virtual void KillAllTimers() = 0;      // frame, clock and display-off timers
    virtual void ResetSystemIdleTimer() = 0;
    virtual void CheckDisplayOffOnBattery() = 0;
    virtual void CheckDisplayOffOnExternalPower() = 0;
    virtual void RestartDisplayOffTimers() = 0; // any key or touch keeps the display on
    virtual bool DisplayIsOn() = 0;
    virtual void SwitchDisplayOff() = 0;
    virtual void UpdateBattery(uint8_t percent, uint8_t acLine) = 0;
    // After each message: whether something plays now. The keep-awake inhibitor is held only while it
    // does, and playback that starts without a touch (the remote, a call's end) starts the display-off
    // countdown.
    virtual void FollowPlayback() = 0;
    // The keep-awake period of timer 1035, in milliseconds.
    virtual uint32_t KeepAlivePeriodMs() const = 0;
};

// Where the power manager finds the system: the power-supply folder, the kernel's uevents, the
// panel's power switch and the system bus (for logind).
struct PowerEnvironment {
    std::string SupplyRoot;
    int UeventSocket = -1; // a datagram socket to read uevents from; -1 opens the kernel's
    std::function<std::unique_ptr<DisplayPower>()> OpenDisplayPower;
    std::function<std::shared_ptr<DbusConnection>()> SystemBus;
};

// The running program's: the supply folder of $ZEPLO_POWER_SUPPLY or the system's, the display
// that was opened, the shared system bus.
PowerEnvironment SystemPowerEnvironment();

std::unique_ptr<PowerManager> CreatePowerManager(MessageQueue& window, DeviceHooks hooks,
                                                 PowerEnvironment environment);

} // namespace zeplo
