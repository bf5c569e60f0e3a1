#pragma once

namespace zeplo {

// The exit status of a player that ran out of memory.
inline constexpr int kExitOutOfMemory = 3;

// From now on an exception that nothing catches, on any thread, ends the process: the end of memory
// (an allocation, or a thread that cannot start) with "out of memory" on standard error and
// kExitOutOfMemory, without a core; anything else aborts, as it would have.
void EndOnUncaughtExceptions();

} // namespace zeplo
