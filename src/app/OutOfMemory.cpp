#include "app/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

namespace zeplo {
namespace {

// The program's own code throws nothing; the C++ library does when memory ends: a container that
// cannot grow, a thread that cannot start. Where the program can go on, the code catches that
// itself; everywhere else this is the last word.
[[noreturn]] void EndProcess() {
    const char* reason = nullptr;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::resource_unavailable_try_again) {
                reason = "out of memory: a thread could not start";
            }
        } catch (...) {
        }
    }
    if (reason == nullptr) {
        std::abort();
    }
    std::fprintf(stderr, "zeplo: %s\n", reason);
    // Other threads still run and the heap is exhausted: no destructors, no flush beyond stderr.
    std::_Exit(kExitOutOfMemory);
}

} // namespace

void EndOnUncaughtExceptions() {
    std::set_terminate(EndProcess);
}

} // namespace zeplo
