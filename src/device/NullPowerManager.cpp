#include "device/PowerManager.h"
#include "platform/window/MessageQueue.h"
#include "ui/TimerIds.h"

namespace zeplo {
namespace {

// Without power management the frame and the clock still need their timers; keep-awake, the
// display-off countdowns and the battery have nothing to act on.
class NullPowerManager final : public PowerManager {
public:
    explicit NullPowerManager(MessageQueue& window) : window_(window) {}

    void StartNotifications() override {}
    void SetUp() override {}
    void PollBattery() override {}
    void Shutdown() override {}
    void SetAllTimers() override {
        window_.SetTimer(kTimerFrame, kFrameTimerPeriodMs);
        window_.SetTimer(kTimerClock, kClockTimerPeriodMs);
    }
    void KillAllTimers() override {
        for (const uint32_t id :
             {kTimerFrame, kTimerClock, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
            window_.KillTimer(id);
        }
    }
    void ResetSystemIdleTimer() override {}
    void CheckDisplayOffOnBattery() override {}
    void CheckDisplayOffOnExternalPower() override {}
    void RestartDisplayOffTimers() override {}
    bool DisplayIsOn() override { return true; }
    void SwitchDisplayOff() override {}
    void UpdateBattery(uint8_t, uint8_t) override {}

private:
    MessageQueue& window_;
};

} // namespace

std::unique_ptr<PowerManager> CreatePowerManager(MessageQueue& window) {
    return std::make_unique<NullPowerManager>(window);
}

} // namespace zeplo
