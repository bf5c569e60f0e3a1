/*
 * Shows frames on a Linux framebuffer by mapping its memory and copying pixels straight into it.
 * Opening asks the driver for its screen geometry, accepts only two 16-bit pixel formats, checks
 * that the visible area fits the memory, then maps it and describes it in a frame layout.
 * Presenting copies through the normalised form of that layout. The descriptor and the mapping
 * stay with the display object until it is destroyed, also when opening fails halfway.
 */
#include "platform/display/FbdevDisplay.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zeplo {
namespace {

constexpr const char* kDefaultDevice = "/dev/fb0";

bool IsField(const FramebufferBitField& field, uint32_t offset, uint32_t length) {
    return field.Offset == offset && field.Length == length;
}

// The format flag of an RGB565 or RGB555 frame buffer, 0 for anything else.
int32_t FormatOf(const FramebufferInfo& info) {
    // Both formats keep blue in bits 0 to 4, so red and green tell them apart: red starts at bit
    // 11 in RGB565 and at bit 10 in RGB555.
    if (info.BitsPerPixel != 16 || !IsField(info.Blue, 0, 5)) {
        return 0;
    }
    if (IsField(info.Red, 11, 5) && IsField(info.Green, 5, 6)) {
        return DisplayFormatRgb565;
    }
    if (IsField(info.Red, 10, 5) && IsField(info.Green, 5, 5)) {
        return DisplayFormatRgb555;
    }
    return 0;
}

// The visible area must lie inside the memory the driver lets us map.
bool FitsInMemory(const FramebufferInfo& info) {
    // Zero sizes are turned away first because Height - 1 below would wrap around.
    if (info.Width == 0 || info.Height == 0 || info.LineLength < (info.XOffset + info.Width) * 2) {
        return false;
    }
    // The last line counts only up to its last visible pixel. With 800x480, 1600 bytes a line and
    // no offsets, end is 479 * 1600 + 1600 = 768000.
    const uint64_t end = static_cast<uint64_t>(info.YOffset + info.Height - 1) * info.LineLength +
                         static_cast<uint64_t>(info.XOffset + info.Width) * 2;
    return end <= info.MemoryLength;
}

class LinuxFramebufferDevice final : public FramebufferDevice {
public:
    int Open(const std::string& path) override { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

    bool QueryInfo(int descriptor, FramebufferInfo& info) override {
        fb_var_screeninfo var{};
        fb_fix_screeninfo fix{};
        if (ioctl(descriptor, FBIOGET_VSCREENINFO, &var) != 0 ||
            ioctl(descriptor, FBIOGET_FSCREENINFO, &fix) != 0) {
            return false;
        }
        info.Width = var.xres;
        info.Height = var.yres;
        info.XOffset = var.xoffset;
        info.YOffset = var.yoffset;
        info.BitsPerPixel = var.bits_per_pixel;
        info.Red = {var.red.offset, var.red.length};
        info.Green = {var.green.offset, var.green.length};
        info.Blue = {var.blue.offset, var.blue.length};
        info.LineLength = fix.line_length;
        info.MemoryLength = fix.smem_len;
        return true;
    }
};

class FbdevDisplay final : public DisplayBackend {
public:
    FbdevDisplay(std::string device, std::unique_ptr<FramebufferDevice> query)
        : device_(device.empty() ? kDefaultDevice : std::move(device)), query_(std::move(query)) {}

    ~FbdevDisplay() override {
        // mmap reports failure as MAP_FAILED, not null, so that value marks an absent mapping.
        if (memory_ != MAP_FAILED) {
            munmap(memory_, memoryLength_);
        }
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }

    bool Open(FrameLayout& layout, std::string& error) override {
        descriptor_ = query_->Open(device_);
        FramebufferInfo info;
        // QueryInfo runs only with a valid descriptor, so errno comes from whichever of the two
        // steps failed.
        if (descriptor_ < 0 || !query_->QueryInfo(descriptor_, info)) {
            error = device_ + ": " + std::strerror(errno);
            return false;
        }
        const int32_t format = FormatOf(info);
        if (format == 0) {
            // No system call failed here, so errno is set by hand for callers that read it.
            errno = EINVAL;
            error = device_ + ": not a 16-bit RGB565 or RGB555 frame buffer";
            return false;
        }
        if (!FitsInMemory(info)) {
            errno = EINVAL;
            error = device_ + ": visible area lies outside the frame memory";
            return false;
        }
        memoryLength_ = info.MemoryLength;
        memory_ = mmap(nullptr, memoryLength_, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
        if (memory_ == MAP_FAILED) {
            error = device_ + ": " + std::strerror(errno);
            return false;
        }
        // The mapping starts at the beginning of frame memory, so the visible area's offsets are
        // added here: with YOffset 480 and 1600 bytes a line, the first pixel lies 768000 bytes
        // in.
        layout.FrameBuffer = static_cast<uint8_t*>(memory_) +
                             static_cast<size_t>(info.YOffset) * info.LineLength +
                             static_cast<size_t>(info.XOffset) * 2;
        layout.Width = static_cast<int32_t>(info.Width);
        layout.Height = static_cast<int32_t>(info.Height);
        layout.XStride = 2;
        // Taken from the driver because a line may be longer than Width * 2.
        layout.YStride = static_cast<int32_t>(info.LineLength);
        layout.BitsPerPixel = 16;
        layout.FormatFlags = format;
        return true;
    }

    const char* PathName() const override { return "frame buffer"; }

    bool Present(const uint16_t* pixels, const FrameLayout& normalised) override {
        CopyToFrame(pixels, normalised);
        return true;
    }

private:
    std::string device_;
    std::unique_ptr<FramebufferDevice> query_;
    int descriptor_ = -1;
    void* memory_ = MAP_FAILED;
    size_t memoryLength_ = 0;
};

} // namespace

std::unique_ptr<FramebufferDevice> CreateLinuxFramebufferDevice() {
    return std::make_unique<LinuxFramebufferDevice>();
}

std::unique_ptr<DisplayBackend> CreateFbdevDisplay(const std::string& device,
                                                   std::unique_ptr<FramebufferDevice> query) {
    return std::make_unique<FbdevDisplay>(device, std::move(query));
}

} // namespace zeplo
