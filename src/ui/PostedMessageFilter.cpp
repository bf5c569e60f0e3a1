#include "ui/PostedMessageFilter.h"

#include "platform/telephony/TelephonyLine.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppMessages.h"

namespace zeplo {

bool AcceptsPostedMessage(const PostedMessage& message) {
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
