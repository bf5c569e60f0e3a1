#pragma once
// Platform-internal: the SDL window as a display target, shared by the SDL window and the SDL display.
#include "platform/display/DisplayTarget.h"

#include <functional>

struct SDL_Window;

namespace zeplo {

struct SdlDisplayTarget final : DisplayTarget {
    SDL_Window* Window = nullptr;
    // True once the window system's connection is gone: the display then presents nothing and asks
    // nothing, since any call that reaches the dead connection cannot end cleanly.
    std::function<bool()> ConnectionLost;
};

} // namespace zeplo
