#pragma once
#include <cstdint>

namespace zeplo {

// What the lock screen "Morvane" hears from the player: once after start, that it is up.
constexpr uint32_t MSG_PLAYER_STARTED = 0x8028;

// The display's orientation code (0, 1 at 90 degrees, 2 at 180, 4 at 270): as the window system
// reports it, else as the command line set it (0 by default).
uint8_t ReadRotation();

// Posts the message to the lock screen's window "Morvane" when one runs; nothing otherwise.
void NotifyMorvane(uint32_t message, uint64_t wParam);

} // namespace zeplo
