#pragma once
#include "platform/phonestatus/PhoneStatusSource.h"

#include <cstdint>

namespace zeplo {

class MessageQueue;

// Lays the given fields of values over the machine store's System\State keys, as the phone's own
// services would keep them. Any thread.
void PublishPhoneStatus(const PhoneStatusValues& values, uint32_t fields);
// Posts the status message of each group of changed fields. Any thread.
void PostStatusMessages(MessageQueue& window, const PhoneStatusValues& values, uint32_t fields);

} // namespace zeplo
