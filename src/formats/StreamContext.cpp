#include "formats/StreamContext.h"

#include "platform/thread/Tick.h"

namespace zeplo {

bool StreamContext::WaitForStreamFill(uint32_t blocks) {
    if (blocks == 0) {
        blocks = Stream.PrebufferBlocks();
    }
    for (;;) {
        if (StopRequested.load() != 0) {
            return false;
        }
        if (Stream.FilledCount() >= blocks) {
            return true;
        }
        if (!Stream.Connected()) {
            // A short stream that ended in order still plays what it sent.
            return Stream.EndOfStream() && Stream.FilledCount() > 0;
        }
        SleepMs(1);
    }
}

} // namespace zeplo
