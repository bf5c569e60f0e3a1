/*
 * Builds the environment that the two-argument Init uses, from the platform options and the
 * device's OEM text.
 */
#include "gfx/Display.h"
#include "platform/display/DisplayBackend.h"
#include "platform/display/FbdevDisplay.h"
#include "platform/options/PlatformOptions.h"
#include "platform/system/SystemInfo.h"

namespace zeplo {

DisplayEnvironment DisplayEnvironment::System() {
    const PlatformOptions& options = CurrentPlatformOptions();
    DisplayEnvironment environment;
    environment.OemText = OemInfoText();
    switch (options.DisplayPath) {
    case DisplayPathChoice::Sdl:
        environment.ForcedPath = 2;
        break;
    case DisplayPathChoice::Fbdev:
        environment.ForcedPath = 1;
        break;
    // ForcedPath stays 0, so Init chooses the path and may fall back to the other.
    case DisplayPathChoice::Auto:
        break;
    }
    environment.FramebufferDevice = options.FbDevice;
    // An angle that is not a quarter turn gives -1, and Init then leaves the orientation alone.
    environment.Orientation = OrientationFromDegrees(options.RotationDegrees);
    environment.OpenWindowed = CreateSdlDisplay;
    // OpenFramebuffer takes only the device name, so the lambda supplies the Linux device object.
    environment.OpenFramebuffer = [](const std::string& device) {
        return CreateFbdevDisplay(device, CreateLinuxFramebufferDevice());
    };
    return environment;
}

int32_t Display::Init(DisplayTarget* window, int32_t preferredPath) {
    return Init(window, preferredPath, DisplayEnvironment::System());
}

} // namespace zeplo
