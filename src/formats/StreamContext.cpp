#include "formats/StreamContext.h"

#include "platform/thread/Tick.h"

namespace zeplo {

bool StreamContext::WaitForStreamFill(uint32_t blocks) {
    if (blocks == 0) {
        blocks = Stream.PrebufferBlocks();
    }
    const uint32_t start = TickCount();
    for (;;) {
        if (StopRequested.load() != 0) {
            return false;
        }
        const uint32_t filled = Stream.FilledCount();
        if (filled >= blocks) {
            return true;
        }
        // About two seconds of audio are enough at any rate: two seconds at the rate the headers give,
        // or whatever arrived in the two seconds after the first byte (a server sends at least in real
        // time), so that a 24 kbit/s station does not wait for the many seconds a count of blocks is.
        const uint64_t timeBytes = uint64_t{Stream.ByteRate()} * kStreamPrebufferMs / 1000;
        const bool enoughByRate = timeBytes > 0 && uint64_t{filled} * kStreamBlockBytes >= timeBytes;
        if (filled > 0 && (enoughByRate || TickCount() - start >= kStreamPrebufferMs)) {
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
