// zeplo-cli: the player engine from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "zeplo_cli_help.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fputs(kZeploCliHelp, to);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return zeplo::kExitUsage;
    }
    if (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        PrintUsage(stdout);
        return zeplo::kExitOk;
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
    PrintUsage(stderr);
    return zeplo::kExitUsage;
}
