#include "device/Telephony.h"

#include "device/SystemBus.h"
#include "platform/dbus/DbusConnection.h"
#include "platform/telephony/TelephonyLine.h"
#include "platform/thread/Tick.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"

namespace zeplo {
namespace {

constexpr uint32_t kRestartDelayMs = 100;
constexpr uint32_t kResumeDelayMs = 3000;
constexpr uint32_t kLineApiVersion = 0x20000;

bool DebugOn() {
    return Settings.DebugOn != 0;
}

class CallHandling final : public Telephony {
public:
    CallHandling(MessageQueue& window, DeviceHooks hooks,
                 std::function<std::shared_ptr<DbusConnection>()> systemBus)
        : window_(window), hooks_(std::move(hooks)), systemBus_(std::move(systemBus)),
          simulated_(CreateSimulatedLine()) {}
    ~CallHandling() override { Shutdown(); }
    CallHandling(const CallHandling&) = delete;
    CallHandling& operator=(const CallHandling&) = delete;

    uint32_t Initialize() override {
        if (bus_ == nullptr && systemBus_) {
            bus_ = systemBus_();
        }
        if (bus_ != nullptr) {
            auto modem = CreateModemManagerLine(*bus_);
            if (modem->Open(window_) == kLineOk) {
                line_ = std::move(modem);
                if (DebugOn()) {
                    Log(u"TAPI: Initialized version 0x%0X", kLineApiVersion);
                }
                return kLineOk;
            }
        }
        if (DebugOn()) {
            Log(u"TAPI: There are no devices available");
        }
        // Without a modem, scripts and tests drive the simulated line; the answer stays "no device".
        simulated_->Open(window_);
        line_ = nullptr;
        simulatedOpen_ = true;
        return kLineErrNoDevice;
    }

    void Shutdown() override {
        if (line_ != nullptr) {
            line_->Close();
            line_ = nullptr;
        }
        if (simulatedOpen_) {
            simulated_->Close();
            simulatedOpen_ = false;
        }
    }

    void Restart() override {
        Shutdown();
        SleepMs(kRestartDelayMs);
        Initialize();
    }

    bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        if (message == MSG_SIMULATED_CALL) {
            return simulated_->HandleMessage({message, wParam, lParam});
        }
        CallEvent event;
        if (message != MSG_CALL_EVENT || !DecodeCallEvent(wParam, lParam, &event)) {
            return message == MSG_CALL_EVENT;
        }
        switch (event.kind) {
        case CallEventKind::Offered:
            Offered();
            break;
        case CallEventKind::Dialling:
            if (event.voice) {
                PauseForCall();
                outgoingCall_ = true;
            }
            break;
        case CallEventKind::Ended:
            Ended(event.voice);
            break;
        }
        return true;
    }

private:
    // An incoming call of any kind takes the device from the player.
    void Offered() {
        if (hooks_.WakeDisplay) {
            hooks_.WakeDisplay();
        }
        incomingCall_ = true;
        hooks_.SendToBackground();
        PauseForCall();
        if (DebugOn()) {
            Log(u"prev play %d", wasPlaying_ ? 1 : 0);
        }
    }

    void PauseForCall() { wasPlaying_ = hooks_.PauseForCall(); }

    void Ended(bool voice) {
        if (!voice) {
            window_.SetTimer(kTimerTelephonyRestart, kRestartDelayMs); // the data connection's end
        } else if (outgoingCall_) {
            outgoingCall_ = false;
            ScheduleResume();
        } else if (incomingCall_) {
            incomingCall_ = false;
            ScheduleResume();
        }
    }

    void ScheduleResume() {
        if (wasPlaying_) {
            window_.SetTimer(kTimerResumeAfterCall, kResumeDelayMs);
        }
    }

    MessageQueue& window_;
    DeviceHooks hooks_;
    std::function<std::shared_ptr<DbusConnection>()> systemBus_;
    std::shared_ptr<DbusConnection> bus_; // outlives the lines that subscribe on it
    std::unique_ptr<TelephonyLine> simulated_;
    std::unique_ptr<TelephonyLine> line_;
    bool simulatedOpen_ = false;
    bool wasPlaying_ = false;
    bool incomingCall_ = false;
    bool outgoingCall_ = false;
};

} // namespace

std::unique_ptr<Telephony> CreateTelephony(MessageQueue& window, DeviceHooks hooks,
                                           std::function<std::shared_ptr<DbusConnection>()> systemBus) {
    return std::make_unique<CallHandling>(window, std::move(hooks), std::move(systemBus));
}

} // namespace zeplo
