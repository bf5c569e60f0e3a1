/*
 * Returns the id from getpid as a fixed 32-bit integer.
 */
#include "platform/system/SystemInfo.h"

#include <unistd.h>

namespace zeplo {

int32_t CurrentProcessId() {
    return static_cast<int32_t>(::getpid());
}

} // namespace zeplo
