// zeplo-cli: the player engine from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliOptions.h"

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: zeplo-cli info FILE|URL\n"
                 "       zeplo-cli decode [OPTIONS] [--seconds N] FILE|URL... OUT.wav  (files joined as an "
                 "album plays them)\n"
                 "       zeplo-cli play [OPTIONS] FILE|URL...\n"
                 "options: --start MS  --volume 0..255  --eq PREAMP,B1,...,B10  --echo DELAY,LEVEL\n"
                 "         --single-echo DELAY,LEVEL  --widen WIDTH  --flanger DEPTH  --bass LEVEL\n"
                 "         --skip-silence   drop the silence at a track's start and the silence that\n"
                 "                          lasts to its end\n"
                 "         --exact-length   walk every MP3 frame at open: an exact length\n"
                 "         --fade-in        fade in over 0.75 s at each track's start and after each seek\n"
                 "         --buffer-thread  feed the device from a thread of its own, which keeps it\n"
                 "                          open between tracks\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return zeplo::kExitUsage;
    }
    // SDL's audio would turn SIGINT and SIGTERM into a quit event that no window reads: the program
    // must end on them like any command-line tool.
    ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "info") {
        return zeplo::RunInfo(args);
    }
    if (command == "decode") {
        return zeplo::RunDecode(args);
    }
    if (command == "play") {
        return zeplo::RunPlay(args);
    }
    PrintUsage();
    return zeplo::kExitUsage;
}
