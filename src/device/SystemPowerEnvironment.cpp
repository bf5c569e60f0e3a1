#include "device/PowerManager.h"
#include "device/SystemBus.h"
#include "gfx/Display.h"
#include "platform/power/DisplayPower.h"
#include "platform/power/PowerSupply.h"
#include "shell/AppState.h"

#include <cstdlib>

namespace zeplo {

PowerEnvironment SystemPowerEnvironment() {
    PowerEnvironment environment;
    const char* root = std::getenv("ZEPLO_POWER_SUPPLY");
    environment.SupplyRoot = root != nullptr && *root != '\0' ? root : kPowerSupplyRoot;
    environment.OpenDisplayPower = [] {
        DisplayPowerTarget target;
        target.fbdev = MainDisplay != nullptr && MainDisplay->Mode == DisplayMode::RawFrameBuffer;
        target.fbdevDevice = DisplayEnvironment::System().FramebufferDevice;
        if (MainWindow != nullptr) {
            target.videoDriver = MainWindow->Window.DriverName();
        }
        return CreateDisplayPower(target);
    };
    environment.SystemBus = SharedSystemBus;
    return environment;
}

} // namespace zeplo
