#include "ui/PostedMessageFilter.h"

#include "platform/telephony/TelephonyLine.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppMessages.h"

namespace zeplo {

bool AcceptsPostedMessage(const PostedMessage& message) {
    // Only a hand-over carries a text: an absolute path without a 0 in it.
    if (message.message == MSG_OPEN_REQUEST) {
        return message.text.starts_with('/') && message.text.find('\0') == std::string::npos;
    }
    if (!message.text.empty()) {
        return false;
    }
    switch (message.message) {
    case MSG_BATTERY:
    case MSG_SIGNAL_STRENGTH:
    case MSG_OPERATOR:
    case MSG_SOUND_PROFILE:
    case MSG_STATUS_ICON_1:
    case MSG_STATUS_ICON_2:
    case MSG_SHOW_REQUEST:
    case MSG_CAPTURE_SCREEN:
    case MSG_SIMULATED_CALL: // scripts drive the line of a device without a modem
    case WM_CLOSE:
        return true;
    case WM_COMMAND:
        return message.wParam >= CMD_TOGGLE_PAUSE && message.wParam <= CMD_PREVIOUS_TRACK;
    case MSG_TURN_DISPLAY:
        return message.wParam == 0 || message.wParam == 1 || message.wParam == 2 || message.wParam == 4;
    default:
        return false;
    }
}

} // namespace zeplo
