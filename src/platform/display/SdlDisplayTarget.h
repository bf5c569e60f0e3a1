#pragma once
// Platform-internal: the SDL window as a display target, shared by the SDL window and the SDL display.
#include "platform/display/DisplayTarget.h"

struct SDL_Window;

namespace zeplo {

struct SdlDisplayTarget final : DisplayTarget {
    SDL_Window* Window = nullptr;
};

} // namespace zeplo
