#pragma once
#include <memory>
#include <string>

namespace zeplo {

// Switching the display panel off while the music plays on. A window system turns it on again by
// itself on the next input; a bare frame buffer does not, so the program switches it on.
class DisplayPower {
public:
    virtual ~DisplayPower() = default;
    // Whether this display can be switched off at all; asked once, when the backend is made.
    virtual bool Supported() const = 0;
    virtual bool SwitchOff() = 0;
    virtual bool SwitchOn() = 0;
    virtual const char* Name() const = 0;
};

// Where the picture goes: the fbdev path with its device, or SDL with the name of its video driver.
struct DisplayPowerTarget {
    bool fbdev = false;
    std::string fbdevDevice;
    std::string videoDriver;
};

// fbdev blanking on the fbdev path, X11's DPMS under SDL's x11 driver, else a backend that reports
// "not supported".
std::unique_ptr<DisplayPower> CreateDisplayPower(const DisplayPowerTarget& target);
std::unique_ptr<DisplayPower> CreateFbdevBlanking(const std::string& device);
// The X server named by $DISPLAY, which is the one SDL's x11 driver uses.
std::unique_ptr<DisplayPower> CreateX11Dpms();
std::unique_ptr<DisplayPower> CreateNoDisplayPower();

} // namespace zeplo
