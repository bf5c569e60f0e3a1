/*
 * Takes an inhibitor from systemd-logind over the system bus: Acquire makes the D-Bus call and
 * keeps the descriptor it returns, Release closes it.
 */
#include "platform/power/LogindInhibitor.h"

#include "platform/dbus/DbusConnection.h"

#include <unistd.h>

namespace zeplo {

bool LogindInhibitor::Acquire(DbusConnection& systemBus, const std::string& who, const std::string& why) {
    // A second call keeps the first lock and ignores the new who and why.
    if (Held()) {
        return true;
    }
    sdbus::UnixFd descriptor;
    const bool answered = systemBus.RunAndWait([&](sdbus::IConnection& bus) {
        auto proxy = sdbus::createProxy(bus, "org.freedesktop.login1", "/org/freedesktop/login1");
        proxy->callMethod("Inhibit")
            .onInterface("org.freedesktop.login1.Manager")
            .withArguments(std::string("sleep:idle"), who, why, std::string("block"))
            .storeResultsTo(descriptor);
    });
    if (!answered || !descriptor.isValid()) {
        return false;
    }
    // release() takes the descriptor out of the UnixFd, whose destructor would otherwise close it
    // on return and end the inhibition.
    fd_ = descriptor.release();
    return true;
}

void LogindInhibitor::Release() {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
}

} // namespace zeplo
