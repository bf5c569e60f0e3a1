/*
 * Splits the system clock's time into local hours, minutes and seconds, or gives midnight when
 * conversion fails.
 */
#include "platform/time/LocalTime.h"

#include <ctime>

namespace zeplo {

TimeOfDay CurrentTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

} // namespace zeplo
