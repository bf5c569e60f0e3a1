/*
 * Defines the interface state and scratch pictures that the screens share.
 */
#include "ui/UiState.h"

#include "gfx/Surface.h"

namespace zeplo {

UiStateRecord UiState;
Surface ScreenSnapshot;
Surface FrameScratch;
Surface FlipReflection;

} // namespace zeplo
