#pragma once
#include "platform/display/FrameLayout.h"
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

class DisplayTarget;

// One way of putting frames on the screen. Open reports the frame layout; Present receives the
// packed RGB565 back buffer in the normalised layout.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // False with a reason (and errno where the system set one) when this path has no screen.
    virtual bool Open(FrameLayout& layout, std::string& error) = 0;
    virtual bool Present(const uint16_t* pixels, const FrameLayout& normalised) = 0;
    // True for a path that presents where nobody sees it (SDL's offscreen and dummy drivers): a
    // screen only when asked for by name.
    virtual bool Headless() const { return false; }
    // Which way frames reach the screen, for the debug log.
    virtual const char* PathName() const = 0;
    // Milliseconds between the screen's refreshes; 0 when the path does not know.
    virtual uint32_t RefreshPeriodMs() const { return 0; }
};

// Path 2: the SDL window's surface, or a streaming RGB565 texture of its renderer where a GPU is there
// (any SDL video driver).
// Any other target, or none, has no screen on this path.
std::unique_ptr<DisplayBackend> CreateSdlDisplay(DisplayTarget* target);

} // namespace zeplo
