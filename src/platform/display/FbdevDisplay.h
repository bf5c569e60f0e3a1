#pragma once
#include "platform/display/DisplayBackend.h"
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

struct FramebufferBitField {
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

// What the fbdev driver says about its screen (the parts of its variable and fixed screen info we use).
struct FramebufferInfo {
    uint32_t Width = 0; // visible resolution
    uint32_t Height = 0;
    uint32_t XOffset = 0; // visible area inside the mapped memory
    uint32_t YOffset = 0;
    uint32_t BitsPerPixel = 0;
    FramebufferBitField Red;
    FramebufferBitField Green;
    FramebufferBitField Blue;
    uint32_t LineLength = 0;   // bytes per line
    uint32_t MemoryLength = 0; // bytes of frame memory to map
};

// Opens the device node and asks the driver for its screen info.
class FramebufferDevice {
public:
    virtual ~FramebufferDevice() = default;
    // A file descriptor open for reading and writing, or -1 with errno set.
    virtual int Open(const std::string& path) = 0;
    // False with errno set when the driver does not answer.
    virtual bool QueryInfo(int descriptor, FramebufferInfo& info) = 0;
};

// The kernel's fbdev interface (ioctl on the device node).
std::unique_ptr<FramebufferDevice> CreateLinuxFramebufferDevice();

// Path 1: the frame memory of an fbdev device mapped into the process.
std::unique_ptr<DisplayBackend> CreateFbdevDisplay(const std::string& device,
                                                   std::unique_ptr<FramebufferDevice> query);

} // namespace zeplo
