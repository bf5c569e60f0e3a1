#include "platform/power/DisplayPower.h"

namespace zeplo {

namespace {

// Wayland, KMS/DRM under SDL and the offscreen driver give a client no way to power the panel down.
class NoDisplayPower final : public DisplayPower {
public:
    bool Supported() const override { return false; }
    bool SwitchOff() override { return false; }
    bool SwitchOn() override { return false; }
    const char* Name() const override { return "none"; }
};

} // namespace

std::unique_ptr<DisplayPower> CreateNoDisplayPower() {
    return std::make_unique<NoDisplayPower>();
}

std::unique_ptr<DisplayPower> CreateDisplayPower(const DisplayPowerTarget& target) {
    if (target.fbdev) {
        return CreateFbdevBlanking(target.fbdevDevice);
    }
    if (target.videoDriver == "x11") {
        return CreateX11Dpms();
    }
    return CreateNoDisplayPower();
}

} // namespace zeplo
