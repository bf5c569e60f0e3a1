#include "platform/power/DisplayPower.h"

// X11's headers define macros such as None and Status; they stay inside this file.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <poll.h>

namespace zeplo {

namespace {

// Xlib's default error handler ends the process; a refused request must only fail the call.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Xlib's default answer to a lost server is to exit the process; the player shuts down in order
// instead, and this connection's calls just fail meanwhile.
void KeepRunningOnLostServer(Display*, void*) {}

class X11Dpms final : public DisplayPower {
public:
    X11Dpms() : display_(XOpenDisplay(nullptr)) {
        if (display_ != nullptr) {
            XSetIOErrorExitHandler(display_, KeepRunningOnLostServer, nullptr);
        }
        int eventBase = 0;
        int errorBase = 0;
        supported_ = display_ != nullptr && DPMSQueryExtension(display_, &eventBase, &errorBase) &&
                     DPMSCapable(display_);
    }
    ~X11Dpms() override {
        if (display_ != nullptr && !ServerGone()) {
            XCloseDisplay(display_);
        }
    }
    X11Dpms(const X11Dpms&) = delete;
    X11Dpms& operator=(const X11Dpms&) = delete;

    bool Supported() const override { return supported_; }

    bool SwitchOff() override { return ForceLevel(DPMSModeOff); }
    bool SwitchOn() override { return ForceLevel(DPMSModeOn); }

    const char* Name() const override { return "x11-dpms"; }

private:
    // Closing a connection the server has hung up on runs into Xlib's lost-server path, whose
    // locking is not sound; the process is ending then and takes the connection along.
    bool ServerGone() const {
        pollfd connection{XConnectionNumber(display_), POLLIN, 0};
        return poll(&connection, 1, 0) > 0 && (connection.revents & POLLHUP) != 0;
    }

    bool ForceLevel(CARD16 wanted) {
        if (!supported_) {
            return false;
        }
        const auto previous = XSetErrorHandler(IgnoreXError);
        // Forcing a level is refused while DPMS is disabled.
        CARD16 level = 0;
        BOOL enabled = False;
        if (DPMSInfo(display_, &level, &enabled) && !enabled) {
            DPMSEnable(display_);
        }
        const bool sent = DPMSForceLevel(display_, wanted) != 0;
        XSync(display_, False);
        XSetErrorHandler(previous);
        return sent && DPMSInfo(display_, &level, &enabled) && level == wanted;
    }

    Display* display_;
    bool supported_ = false;
};

} // namespace

std::unique_ptr<DisplayPower> CreateX11Dpms() {
    return std::make_unique<X11Dpms>();
}

} // namespace zeplo
