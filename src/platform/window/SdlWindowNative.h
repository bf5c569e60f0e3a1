#pragma once
// Platform-internal: the SDL window behind the program's window, for the SDL display backend.
#include "platform/window/SdlWindow.h"

#include <SDL.h>

namespace zeplo {

inline SDL_Window* NativeSdlWindow(const SdlWindow& window) {
    return window.window_;
}

} // namespace zeplo
