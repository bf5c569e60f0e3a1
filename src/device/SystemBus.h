#pragma once
#include <memory>

namespace zeplo {

class DbusConnection;

// The device layer's one connection to the system bus, shared by the parts that use it and closed
// when the last of them lets it go. Nullptr when there is no system bus.
std::shared_ptr<DbusConnection> SharedSystemBus();

} // namespace zeplo
