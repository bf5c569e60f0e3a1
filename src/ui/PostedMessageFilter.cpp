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
    default:
        return false;
    }
}

} // namespace zeplo
