#include "device/PowerManager.h"

#include "device/StatusValues.h"
#include "platform/dbus/DbusConnection.h"
#include "platform/power/DisplayPower.h"
#include "platform/power/LogindInhibitor.h"
#include "platform/power/PowerSupplyMonitor.h"
#include "platform/power/SuspendTimeouts.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppMessages.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"

#include <algorithm>

namespace zeplo {
namespace {

enum PowerSource : uint8_t { kOnBattery = 0, kOnExternalPower = 1, kCharged = 2 };

constexpr uint8_t kLowBatteryPercent = 20;
constexpr uint32_t kDefaultKeepAliveMs = 998'000; // both suspend time-outs missing: 999 s

bool DebugOn() {
    return Settings.DebugOn != 0;
}

class DevicePowerManager final : public PowerManager {
public:
    DevicePowerManager(MessageQueue& window, DeviceHooks hooks, PowerEnvironment environment)
        : window_(window), hooks_(std::move(hooks)), environment_(std::move(environment)) {}

    ~DevicePowerManager() override { Shutdown(); }
    DevicePowerManager(const DevicePowerManager&) = delete;
    DevicePowerManager& operator=(const DevicePowerManager&) = delete;

    void StartNotifications() override {
        // The thread only posts what it read; the window applies it as the external battery message.
        auto post = [this](const PowerSupplyStatus& status) {
            window_.Post(MSG_BATTERY, status.batteryPercent, status.acLine);
        };
        const bool started =
            environment_.UeventSocket >= 0
                ? monitor_.StartOnSocket(environment_.UeventSocket, post, environment_.SupplyRoot)
                : monitor_.Start(post, environment_.SupplyRoot);
        environment_.UeventSocket = -1; // the monitor owns it now, or closed it
        if (!started && DebugOn()) {
            Log(u"Error: couldn't create MsgQueue or request PowerNotifications");
        }
    }

    void SetUp() override {
        if (environment_.OpenDisplayPower) {
            displayPower_ = environment_.OpenDisplayPower();
        }
        displayOffSupported_ = displayPower_ != nullptr && displayPower_->Supported();
        FollowPlayback();
        const SuspendTimeouts timeouts = ReadSuspendTimeouts();
        keepAliveMs_ = (std::min(timeouts.batterySeconds, timeouts.acSeconds) - 1) * 1000;
        if (DebugOn()) {
            Log(u"suspendTimout %d", static_cast<int32_t>(keepAliveMs_));
        }
    }

    void PollBattery() override {
        const PowerSupplyStatus status = ReadPowerSupply(environment_.SupplyRoot);
        // An unknown charge (no battery) stays unknown, so no gauge is drawn, as when the change
        // notices post it; unknown line status counts as external power.
        UpdateBattery(status.batteryPercent, status.acLine != 0 ? 1 : 0);
    }

    void Shutdown() override {
        if (Settings.SafeMode == 0) {
            inhibitor_.Release();
        }
        // A bare frame buffer stays dark after the program unless it is lit again.
        if (displayIsOff_ && displayPower_ != nullptr) {
            displayPower_->SwitchOn();
            displayIsOff_ = false;
        }
        monitor_.Stop();
        bus_.reset();
    }

    void SetAllTimers() override {
        window_.SetTimer(kTimerFrame, kFrameTimerPeriodMs);
        window_.SetTimer(kTimerClock, kClockTimerPeriodMs);
        window_.SetTimer(kTimerKeepAwake, keepAliveMs_);
        SetOffLcdTimers();
        if (DebugOn()) {
            Log(u"SetAllTimer");
        }
    }

    void KillAllTimers() override {
        for (const uint32_t id :
             {kTimerFrame, kTimerClock, kTimerDisplayOffBattery, kTimerDisplayOffExternal}) {
            window_.KillTimer(id);
        }
        if (DebugOn()) {
            Log(u"KillAllTimer");
        }
    }

    // The inhibitor keeps the system awake for as long as it is held; the period only takes it again
    // when logind was not there when playback started or has lost it since.
    void ResetSystemIdleTimer() override {
        if (Settings.SafeMode == 0 && playing_) {
            KeepAwake();
        }
    }

    // A countdown that ends while nothing plays (or the window is behind another) starts again: the
    // display goes off once playback has gone on untouched for the whole time, however it started.
    void CheckDisplayOffOnBattery() override {
        if (powerSource_ == kOnBattery && MaySwitchOff()) {
            SwitchDisplayOff();
        } else if (!displayIsOff_ && Settings.OffLCD != 0) {
            window_.SetTimer(kTimerDisplayOffBattery, Settings.OffLCD * 1000U);
        }
    }

    void CheckDisplayOffOnExternalPower() override {
        if (powerSource_ == kOnExternalPower && MaySwitchOff()) {
            SwitchDisplayOff();
        } else if (!displayIsOff_ && Settings.ACOffLCD != 0) {
            window_.SetTimer(kTimerDisplayOffExternal, Settings.ACOffLCD * 1000U);
        }
    }

    // Input is what turns a dark panel on again; on a bare frame buffer nothing else would.
    void RestartDisplayOffTimers() override {
        if (displayIsOff_) {
            displayIsOff_ = false;
            if (displayPower_ != nullptr) {
                displayPower_->SwitchOn();
            }
            if (DebugOn()) {
                Log(u"LCD ON");
            }
        }
        SetOffLcdTimers();
    }

    bool DisplayIsOn() override { return !displayIsOff_; }

    void SwitchDisplayOff() override {
        if (!displayOffSupported_) {
            if (DebugOn()) {
                Log(u"h/w not support off LCD");
            }
            return;
        }
        displayPower_->SwitchOff();
        displayIsOff_ = true;
        if (DebugOn()) {
            Log(u"Off LCD %d", 4);
        }
    }

    void UpdateBattery(uint8_t percent, uint8_t acLine) override {
        if (DebugOn()) {
            Log(u"Battery:%d %d", static_cast<int32_t>(percent), static_cast<int32_t>(acLine));
        }
        StatusValues.BatteryPercent = percent;
        powerSource_ = acLine;
        StatusValues.BatteryBrush.Color =
            percent <= kLowBatteryPercent ? PackRgb565(230, 0, 0) : PackRgb565(230, 230, 230);
        if (acLine == kOnExternalPower) {
            StatusValues.BatteryBrush.Color = PackRgb565(0, 230, 20);
            if (percent == 100) {
                powerSource_ = kCharged;
            }
        }
    }

    uint32_t KeepAlivePeriodMs() const override { return keepAliveMs_; }

    void FollowPlayback() override {
        const bool playing = hooks_.PlayerIsPlaying && hooks_.PlayerIsPlaying();
        if (playing == playing_) {
            return;
        }
        playing_ = playing;
        // Idle with the player open, the system may suspend as it would without it.
        if (Settings.SafeMode == 0) {
            if (playing) {
                KeepAwake();
            } else {
                inhibitor_.Release();
            }
        }
        if (playing && !displayIsOff_) {
            SetOffLcdTimers();
        }
    }

private:
    void SetOffLcdTimers() {
        if (DebugOn()) {
            Log(u"Set off LCD timers");
        }
        if (Settings.OffLCD != 0) {
            window_.SetTimer(kTimerDisplayOffBattery, Settings.OffLCD * 1000U);
        }
        if (Settings.ACOffLCD != 0) {
            window_.SetTimer(kTimerDisplayOffExternal, Settings.ACOffLCD * 1000U);
        }
    }

    bool MaySwitchOff() const {
        return hooks_.PlayerIsPlaying() && hooks_.WindowInForeground() && !displayIsOff_;
    }

    void KeepAwake() {
        if (inhibitor_.Held()) {
            return;
        }
        if (bus_ == nullptr && environment_.SystemBus) {
            bus_ = environment_.SystemBus();
        }
        if (bus_ != nullptr) {
            inhibitor_.Acquire(*bus_, "Zeplo", "Playing music with the display off");
        }
    }

    MessageQueue& window_;
    DeviceHooks hooks_;
    PowerEnvironment environment_;
    std::shared_ptr<DbusConnection> bus_; // before the inhibitor, which is released first
    LogindInhibitor inhibitor_;
    PowerSupplyMonitor monitor_;
    std::unique_ptr<DisplayPower> displayPower_;
    bool displayOffSupported_ = false;
    bool displayIsOff_ = false;
    bool playing_ = false;
    uint8_t powerSource_ = kOnBattery;
    uint32_t keepAliveMs_ = kDefaultKeepAliveMs;
};

} // namespace

std::unique_ptr<PowerManager> CreatePowerManager(MessageQueue& window, DeviceHooks hooks,
                                                 PowerEnvironment environment) {
    return std::make_unique<DevicePowerManager>(window, std::move(hooks), std::move(environment));
}

} // namespace zeplo
