#pragma once
#include <cstdint>

namespace zeplo {

// For scripts that drive the player: on request, the back buffer as screen-N.png and the interface
// state as state-N.txt (key=value lines), written into the folder ZEPLO_CAPTURE_DIR named at start.
// Without that variable a request does nothing, so a player in normal use never writes on request.
// Each file appears complete (written aside, then renamed).
// when 0 captures now; 1 captures the middle frame of the next card turn, as it is shown.
void CaptureScreen(uint64_t serial, int64_t when);
// Called by the card turn at its middle frame.
void CaptureTransitionMiddle();

} // namespace zeplo
