/*
 * Reads the battery and external power suspend time-outs from the machine store. Each is looked up
 * separately, so one that is missing or zero falls back without affecting the other.
 */
#include "platform/power/SuspendTimeouts.h"

#include "platform/registry/Registry.h"

namespace zeplo {

namespace {

constexpr uint32_t kMissingTimeout = 999;

uint32_t ReadTimeout(const char16_t* name) {
    uint32_t seconds = 0;
    if (!RegistryGetDword(RegistryHive::LocalMachine, u"System\\CurrentControlSet\\Control\\Power\\Timeouts",
                          name, &seconds) ||
        seconds == 0) {
        return kMissingTimeout;
    }
    return seconds;
}

} // namespace

SuspendTimeouts ReadSuspendTimeouts() {
    return {ReadTimeout(u"BattSuspendTimeout"), ReadTimeout(u"ACSuspendTimeout")};
}

} // namespace zeplo
