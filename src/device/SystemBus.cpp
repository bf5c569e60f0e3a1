#include "device/SystemBus.h"

#include "platform/dbus/DbusConnection.h"

#include <mutex>

namespace zeplo {

std::shared_ptr<DbusConnection> SharedSystemBus() {
    static std::mutex mutex;
    static std::weak_ptr<DbusConnection> shared;
    const std::lock_guard lock(mutex);
    std::shared_ptr<DbusConnection> bus = shared.lock();
    if (bus == nullptr) {
        bus = DbusConnection::Open(DbusBus::System);
        shared = bus;
    }
    return bus;
}

} // namespace zeplo
