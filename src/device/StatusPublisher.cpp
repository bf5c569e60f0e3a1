#include "device/StatusPublisher.h"

#include "device/PhoneStatus.h"
#include "device/StatusKeys.h"
#include "platform/registry/Registry.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppMessages.h"

namespace zeplo {
namespace {

constexpr RegistryHive kMachine = RegistryHive::LocalMachine;

} // namespace

void PublishPhoneStatus(const PhoneStatusValues& values, uint32_t fields) {
    if ((fields & kStatusRadio) != 0) {
        // A phone's state always has its radio status; a machine without a modem has none.
        if (values.hasModem) {
            RegistrySetLiveDword(kMachine, kPhoneStateKey, kPhoneStatusValue,
                                 values.radioOff ? kRadioOffBit : 0);
        } else {
            RegistryRemoveLiveValue(kMachine, kPhoneStateKey, kPhoneStatusValue);
        }
    }
    if ((fields & kStatusOperator) != 0) {
        if (values.hasOperator) {
            RegistrySetLiveString(kMachine, kPhoneStateKey, kOperatorNameValue, values.operatorName);
        } else {
            RegistryRemoveLiveValue(kMachine, kPhoneStateKey, kOperatorNameValue);
        }
    }
    if ((fields & kStatusSignal) != 0) {
        RegistrySetLiveDword(kMachine, kPhoneStateKey, kSignalValue, values.signalQuality);
    }
    if ((fields & kStatusBluetooth) != 0) {
        RegistrySetLiveDword(kMachine, kHardwareStateKey, kBluetoothValue,
                             values.bluetoothOn ? kBluetoothOnBit : 0);
    }
    if ((fields & kStatusWifi) != 0) {
        RegistrySetLiveDword(kMachine, kHardwareStateKey, kWifiValue, values.wifiOn ? kWifiOnBit : 0);
    }
    if ((fields & kStatusBluetoothAudio) != 0) {
        RegistrySetLiveDword(kMachine, kBluetoothPowerKey, kAudioProfileValue, values.bluetoothAudio ? 1 : 0);
    }
    if ((fields & kStatusConnections) != 0) {
        RegistrySetLiveDword(kMachine, kConnectionsStateKey, kConnectionCountValue, values.connectionCount);
    }
    // The profile is the phone's state of the moment, laid over the user's settings, never written to
    // them.
    if ((fields & kStatusProfile) != 0) {
        if (values.soundProfile == SoundProfile::Unknown) {
            RegistryRemoveLiveValue(RegistryHive::CurrentUser, kProfileKey, kProfileModeValue);
        } else {
            RegistrySetLiveDword(RegistryHive::CurrentUser, kProfileKey, kProfileModeValue,
                                 ProfileMode(values.soundProfile));
        }
    }
}

uint32_t ProfileMode(SoundProfile profile) {
    switch (profile) {
    case SoundProfile::Full:
        return 0; // sound
    case SoundProfile::Quiet:
        return 1; // vibration
    case SoundProfile::Silent:
    case SoundProfile::Unknown:
        break;
    }
    return 2;
}

void PostStatusMessages(MessageQueue& window, const PhoneStatusValues& values, uint32_t fields) {
    if ((fields & (kStatusRadio | kStatusOperator)) != 0) {
        window.Post(MSG_OPERATOR);
    }
    if ((fields & kStatusSignal) != 0) {
        window.Post(MSG_SIGNAL_STRENGTH, values.signalQuality);
    }
    if ((fields & kStatusBluetooth) != 0) {
        window.Post(MSG_STATUS_ICON_1, values.bluetoothOn ? kBluetoothOnBit : 0);
    }
    if ((fields & kStatusWifi) != 0) {
        window.Post(MSG_STATUS_ICON_2, values.wifiOn ? kWifiOnBit : 0);
    }
    if ((fields & (kStatusBluetoothAudio | kStatusConnections)) != 0) {
        window.Post(MSG_CONNECTIVITY);
    }
    if ((fields & kStatusProfile) != 0) {
        window.Post(MSG_SOUND_PROFILE);
    }
}

} // namespace zeplo
