#pragma once
#include "platform/options/PlatformOptions.h"

namespace zeplo {

// The program: single-instance check, the file-list worker, the start-up, the message loop and the
// ordered end. Returns the exit code: the quit message's, 0 when another copy was running (it is
// shown instead), 1 when the program could not start.
int RunZeplo(const PlatformOptions& options);

} // namespace zeplo
