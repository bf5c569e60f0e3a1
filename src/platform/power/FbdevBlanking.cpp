/*
 * Blanks and unblanks a Linux frame buffer through the FBIOBLANK ioctl. The constructor opens the
 * device and probes it once; the outcome gates every later switch, so SwitchOff and SwitchOn
 * return false without calling the driver when the probe failed. The descriptor stays open for the
 * object's lifetime.
 */
#include "platform/power/DisplayPower.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zeplo {

namespace {

class FbdevBlanking final : public DisplayPower {
public:
    explicit FbdevBlanking(const std::string& device) : fd_(open(device.c_str(), O_RDWR | O_CLOEXEC)) {
        // Unblanking a lit panel changes nothing, so it is the question whether the driver can blank.
        supported_ = fd_ >= 0 && ioctl(fd_, FBIOBLANK, FB_BLANK_UNBLANK) == 0;
    }
    ~FbdevBlanking() override {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // A copy would close the same descriptor a second time.
    FbdevBlanking(const FbdevBlanking&) = delete;
    FbdevBlanking& operator=(const FbdevBlanking&) = delete;

    bool Supported() const override { return supported_; }
    bool SwitchOff() override { return supported_ && ioctl(fd_, FBIOBLANK, FB_BLANK_POWERDOWN) == 0; }
    bool SwitchOn() override { return supported_ && ioctl(fd_, FBIOBLANK, FB_BLANK_UNBLANK) == 0; }
    const char* Name() const override { return "fbdev"; }

private:
    int fd_;
    bool supported_ = false;
};

} // namespace

std::unique_ptr<DisplayPower> CreateFbdevBlanking(const std::string& device) {
    return std::make_unique<FbdevBlanking>(device.empty() ? "/dev/fb0" : device);
}

} // namespace zeplo
