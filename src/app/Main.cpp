#include "app/Entry.h"
#include "app/OutOfMemory.h"
#include "gfx/DisplayOrientation.h"
#include "platform/options/PlatformOptions.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    zeplo::EndOnUncaughtExceptions();
    // A write to a peer that is gone (the X server killed between the check for its hang-up and the
    // write) must fail, so the lost connection is handled in order, instead of ending the player at
    // once. The player starts no other programs, which would inherit this.
    std::signal(SIGPIPE, SIG_IGN);
    zeplo::PlatformOptions options;
    std::string error;
    switch (zeplo::ParsePlatformOptions(argc, argv, options, error)) {
    case zeplo::OptionsResult::Help:
        std::fputs(zeplo::PlatformOptionsUsage().c_str(), stdout);
        return 0;
    case zeplo::OptionsResult::Error:
        std::fprintf(stderr, "zeplo: %s\n%s", error.c_str(), zeplo::PlatformOptionsUsage().c_str());
        return 2;
    case zeplo::OptionsResult::Run:
        break;
    }
    zeplo::SetCurrentPlatformOptions(options);
    zeplo::SetDisplayOrientation(zeplo::OrientationFromDegrees(options.RotationDegrees));
    return zeplo::RunZeplo(options);
}
