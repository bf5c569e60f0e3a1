#pragma once
#include "device/DeviceHooks.h"

namespace zeplo {

// The device layer's view of the running program: the player, the window and the play queue.
DeviceHooks ApplicationDeviceHooks();

} // namespace zeplo
