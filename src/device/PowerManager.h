#pragma once
#include <cstdint>
#include <memory>

namespace zeplo {

class MessageQueue;

// Power, display-off, keep-awake and battery: the start-up set-up and its undoing, the periodic
// timers, and what the window procedure hands on. Called on the interface thread; an
// implementation's own notification thread reaches the window only by posting.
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
    virtual void UpdateBattery(uint8_t state, uint8_t level) = 0;
};

// The power manager of the window whose queue carries its timers.
std::unique_ptr<PowerManager> CreatePowerManager(MessageQueue& window);

} // namespace zeplo
