#pragma once
#include "platform/phonestatus/PhoneStatusSource.h"

#include <cstdint>

namespace zeplo {

class MessageQueue;

// Lays the given fields of values over the machine store's System\State keys (and the sound profile
// over the user's Mode), as the phone's own services would keep them. Any thread.
void PublishPhoneStatus(const PhoneStatusValues& values, uint32_t fields);
// The Mode value of a sound profile: 0 sound, 1 vibration, 2 silent.
uint32_t ProfileMode(SoundProfile profile);
// Posts the status message of each group of changed fields. Any thread.
void PostStatusMessages(MessageQueue& window, const PhoneStatusValues& values, uint32_t fields);

} // namespace zeplo
