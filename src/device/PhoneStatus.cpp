#include "device/PhoneStatus.h"

#include "device/StatusKeys.h"
#include "device/StatusPublisher.h"
#include "device/StatusValues.h"
#include "device/SystemBus.h"
#include "platform/dbus/DbusConnection.h"
#include "platform/phonestatus/PhoneStatusSource.h"
#include "platform/registry/Registry.h"
#include "shell/AppState.h"
#include "shell/UiStrings.h"

namespace zeplo {
namespace {

constexpr RegistryHive kMachine = RegistryHive::LocalMachine;
// The operator name as the status line takes it: 260 bytes with the terminator.
constexpr uint32_t kOperatorNameCapacity = 130;
constexpr int32_t kOperatorNameX = 21; // the signal bars are drawn left of the name
constexpr int32_t kNoOperatorX = 1;

// A value that cannot be read counts as 0.
uint32_t ReadDword(RegistryHive hive, const char16_t* key, const char16_t* name) {
    uint32_t value = 0;
    return RegistryGetDword(hive, key, name, &value) ? value : 0;
}

class DevicePhoneStatus final : public PhoneStatus {
public:
    DevicePhoneStatus(MessageQueue& window, std::shared_ptr<DbusConnection> systemBus,
                      std::shared_ptr<DbusConnection> sessionBus, const std::string& rfkillDevice)
        : window_(window), bus_(std::move(systemBus)), sessionBus_(std::move(sessionBus)),
          sources_(bus_.get(), sessionBus_.get(), rfkillDevice) {
        // The sources have read their values when Start returns, so the first reads at start see them.
        PublishPhoneStatus(PhoneStatusValues{}, ~0U);
        sources_.Start([this](uint32_t changed) {
            const PhoneStatusValues values = sources_.Snapshot();
            PublishPhoneStatus(values, changed);
            PostStatusMessages(window_, values, changed);
        });
        PublishPhoneStatus(sources_.Snapshot(), ~0U);
    }
    ~DevicePhoneStatus() override { sources_.Stop(); }
    DevicePhoneStatus(const DevicePhoneStatus&) = delete;
    DevicePhoneStatus& operator=(const DevicePhoneStatus&) = delete;

    void UpdateOperator() override {
        StatusValues.OperatorTextX = kNoOperatorX;
        std::u16string text;
        char16_t name[kOperatorNameCapacity] = {};
        uint32_t status = 0;
        if (!RegistryGetDword(kMachine, kPhoneStateKey, kPhoneStatusValue, &status)) {
            // No modem: "No Service" would tell of a network this machine never had.
            StatusValues.OperatorText = u" ";
            StatusValues.OperatorImage.Clear(false);
            return;
        }
        if ((status & kRadioOffBit) != 0) {
            text = UiStrings.FlightModeText;
        } else if (!RegistryGetString(kMachine, kPhoneStateKey, kOperatorNameValue, name,
                                      kOperatorNameCapacity)) {
            text = UiStrings.NoServiceText;
        } else {
            text = name;
            StatusValues.OperatorTextX = kOperatorNameX;
        }
        StatusValues.OperatorText = text.empty() ? u" " : text;
        RenderOperatorImage(StatusValues.OperatorRoom); // the status line fits it to the clock it draws
    }

    void ReadStatusIcons() override {
        ReadProfileMode();
        uint8_t* icons = StatusValues.StatusIcons;
        icons[1] = (ReadDword(kMachine, kHardwareStateKey, kBluetoothValue) & kBluetoothOnBit) != 0 ? 4 : 0;
        icons[2] = (ReadDword(kMachine, kHardwareStateKey, kWifiValue) & kWifiOnBit) != 0 ? 5 : 0;
        icons[3] = ReadDword(kMachine, kBluetoothPowerKey, kAudioProfileValue) != 0 ? 6 : 0;
        icons[4] = ReadDword(kMachine, kConnectionsStateKey, kConnectionCountValue) != 0 ? 7 : 0;
    }

    void ReadSignalStrength() override {
        UpdateSignalStrength(static_cast<uint8_t>(ReadDword(kMachine, kPhoneStateKey, kSignalValue)));
    }

    void UpdateSignalStrength(uint8_t level) override { StatusValues.SignalBars = level / 17; }

    // Where nothing tells the profile (no feedbackd, no value of the user's), no icon pretends one.
    void ReadProfileMode() override {
        uint32_t mode = 0;
        if (!RegistryGetDword(RegistryHive::CurrentUser, kProfileKey, kProfileModeValue, &mode)) {
            StatusValues.StatusIcons[0] = 0;
            return;
        }
        StatusValues.StatusIcons[0] = mode == 0 ? 2 : mode == 1 ? 3 : 1;
    }

    void SetStatusIcon(int32_t slot, uint8_t icon) override {
        if (slot >= 0 && slot < static_cast<int32_t>(std::size(StatusValues.StatusIcons))) {
            StatusValues.StatusIcons[slot] = icon;
        }
    }

private:
    MessageQueue& window_;
    std::shared_ptr<DbusConnection> bus_; // both outlive the sources that subscribe on them
    std::shared_ptr<DbusConnection> sessionBus_;
    PhoneStatusSources sources_;
};

} // namespace

std::unique_ptr<PhoneStatus> CreatePhoneStatus(MessageQueue& window,
                                               std::shared_ptr<DbusConnection> systemBus,
                                               std::shared_ptr<DbusConnection> sessionBus,
                                               const std::string& rfkillDevice) {
    return std::make_unique<DevicePhoneStatus>(window, std::move(systemBus), std::move(sessionBus),
                                               rfkillDevice);
}

std::unique_ptr<PhoneStatus> CreatePhoneStatus() {
    return CreatePhoneStatus(MainWindow->Queue, SharedSystemBus(),
                             std::shared_ptr<DbusConnection>(DbusConnection::Open(DbusBus::Session)),
                             kRfkillDevice);
}

} // namespace zeplo
