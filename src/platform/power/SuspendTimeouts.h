#pragma once
#include <cstdint>

namespace zeplo {

// The system's suspend time-outs in seconds, from the machine store's
// "System\CurrentControlSet\Control\Power\Timeouts"; a missing or zero value counts as 999.
struct SuspendTimeouts {
    uint32_t batterySeconds = 999;
    uint32_t acSeconds = 999;
};

SuspendTimeouts ReadSuspendTimeouts();

} // namespace zeplo
