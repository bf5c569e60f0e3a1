#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ipc/MessageSocket.h"
#include "platform/window/WindowMessages.h"
#include "ui/PostedMessageFilter.h"

// Every 20 bytes another program may send decode to one message that encodes back to the same bytes,
// and the window's filter lets through only the commands it knows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + zeplo::kPostedDatagramSize <= size; at += zeplo::kPostedDatagramSize) {
        uint8_t datagram[zeplo::kPostedDatagramSize];
        std::memcpy(datagram, data + at, sizeof datagram);
        const zeplo::PostedMessage message = zeplo::DecodePostedMessage(datagram);
        uint8_t again[zeplo::kPostedDatagramSize];
        zeplo::EncodePostedMessage(message, again);
        if (std::memcmp(datagram, again, sizeof datagram) != 0) {
            abort();
        }
        // A command whose number only matches in its low bits must not pass as one of ours.
        if (zeplo::AcceptsPostedMessage(message) && message.message == zeplo::WM_COMMAND &&
            (message.wParam < zeplo::CMD_TOGGLE_PAUSE || message.wParam > zeplo::CMD_PREVIOUS_TRACK)) {
            abort();
        }
    }
    return 0;
}
