/*
 * Reads a steady clock cut to 32 bits, so an unsigned difference of two ticks stays right across
 * the wrap after about 49.7 days.
 */
#include "platform/thread/Tick.h"

#include <chrono>
#include <thread>

namespace zeplo {

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace zeplo
