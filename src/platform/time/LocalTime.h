#pragma once
#include <cstdint>

namespace zeplo {

// A time of day on the 24-hour clock.
struct TimeOfDay {
    int32_t Hour = 0; // 0..23
    int32_t Minute = 0;
    int32_t Second = 0;
};

// The current local time (the system's time zone).
TimeOfDay CurrentTimeOfDay();

} // namespace zeplo
