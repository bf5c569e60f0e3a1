#pragma once

namespace zeplo {

// Where the phone's state lives in the machine store, as other programs read it too.
inline constexpr char16_t kPhoneStateKey[] = u"System\\State\\Phone";
inline constexpr char16_t kHardwareStateKey[] = u"System\\State\\Hardware";
inline constexpr char16_t kConnectionsStateKey[] = u"System\\State\\Connections";
inline constexpr char16_t kBluetoothPowerKey[] = u"SOFTWARE\\WIDCOMM\\BTConfig\\Platform\\PowerMode";
inline constexpr char16_t kProfileKey[] = u"ControlPanel\\Notifications\\ShellOverrides"; // the user's

inline constexpr char16_t kPhoneStatusValue[] = u"Status";
inline constexpr char16_t kOperatorNameValue[] = u"Current Operator Name";
inline constexpr char16_t kSignalValue[] = u"Signal Strength Raw";
inline constexpr char16_t kBluetoothValue[] = u"Bluetooth";
inline constexpr char16_t kWifiValue[] = u"Wifi";
inline constexpr char16_t kAudioProfileValue[] = u"ActiveProfileMask";
inline constexpr char16_t kConnectionCountValue[] = u"Count";
inline constexpr char16_t kProfileModeValue[] = u"Mode";

inline constexpr unsigned kRadioOffBit = 0x10;
inline constexpr unsigned kBluetoothOnBit = 1;
inline constexpr unsigned kWifiOnBit = 2;

} // namespace zeplo
