#pragma once
#include "platform/ipc/MessageSocket.h"

namespace zeplo {

// What the window takes from other programs: the status messages, the three commands, the show
// request, a second start's folder or file, a turn of a display without an orientation of its own
// and WM_CLOSE as a polite quit. Everything else is dropped at the socket.
bool AcceptsPostedMessage(const PostedMessage& message);

} // namespace zeplo
