#pragma once
#include <cstdint>

namespace zeplo {

// Milliseconds on a monotonic clock; wraps like the 32-bit tick it stands for.
uint32_t TickCount();

// Suspends the calling thread for at least the given milliseconds (0 yields).
void SleepMs(uint32_t milliseconds);

} // namespace zeplo
