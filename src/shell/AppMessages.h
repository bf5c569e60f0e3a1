#pragma once
#include <cstdint>

namespace zeplo {

// Messages other programs and the device layer post to the window.
constexpr uint32_t MSG_BATTERY = 0x8003;         // wParam, lParam low bytes: battery state
constexpr uint32_t MSG_SIGNAL_STRENGTH = 0x800A; // wParam low byte
constexpr uint32_t MSG_OPERATOR = 0x8013;
constexpr uint32_t MSG_SOUND_PROFILE = 0x801E;
constexpr uint32_t MSG_STATUS_ICON_1 = 0x801F; // bit 0 of wParam
constexpr uint32_t MSG_STATUS_ICON_2 = 0x8020; // bit 1 of wParam
// Ours: a second start asks the running copy to show itself.
constexpr uint32_t MSG_SHOW_REQUEST = 0x8FF0;
// Ours: a second start hands over the folder or file it was given (the message's text, an absolute
// path), which the running copy opens, playing a file.
constexpr uint32_t MSG_OPEN_REQUEST = 0x8FF2;
// Ours: a script asks for the screen and the interface state (wParam numbers the files).
constexpr uint32_t MSG_CAPTURE_SCREEN = 0x8FF1;
// Ours: the display was turned to the orientation code in wParam (0, 1, 2 or 4), for a device whose
// system reports no orientation (a script following its motion sensor); ignored where it does.
constexpr uint32_t MSG_TURN_DISPLAY = 0x8FF3;

} // namespace zeplo
