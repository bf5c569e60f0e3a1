#include "app/OutOfMemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace zeplo {
namespace {

// An exception that escapes a thread's body is one that nothing caught: it ends the process.
template <typename Exception> void EscapeFromAThread(Exception exception) {
    EndOnUncaughtExceptions();
    std::thread([exception] { throw exception; }).join();
}

// What nothing caught, on any thread: the end of memory ends the player with its status and a line
// saying so; any other exception still aborts, leaving its core.
TEST(OutOfMemory, AnUncaughtEndOfMemoryEndsWithItsStatusAndAnythingElseAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EscapeFromAThread(std::bad_alloc()), testing::ExitedWithCode(kExitOutOfMemory),
                "^zeplo: out of memory\n$");
    EXPECT_EXIT(
        EscapeFromAThread(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
        testing::ExitedWithCode(kExitOutOfMemory), "^zeplo: out of memory: a thread could not start\n$");
    EXPECT_EXIT(EscapeFromAThread(std::logic_error("a fault")), testing::KilledBySignal(SIGABRT), "");
}

} // namespace
} // namespace zeplo
