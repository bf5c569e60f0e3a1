/*
 * Runs the built zeplo-cli through a shell, collecting its text and exit code, and reads back the
 * WAV files it writes.
 */
#pragma once
// Runs zeplo-cli as a user would and reads what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/LibmadReference.h"

namespace zeplo::test {

struct CliRun {
    int ExitCode;
    std::string Output; // standard output and standard error together
};

// The environment goes in front as shell assignments and the arguments are not quoted, so callers
// can add redirections such as "</dev/null", but paths with spaces would split.
inline CliRun RunCli(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        environment + " " + std::string(ZEPLO_BINARY_DIR) + "/zeplo-cli " + arguments + " 2>&1";
    CliRun run{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) != 0) {
        run.Output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // An end by signal gives -1, which no real exit code equals.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The process id keeps test processes running side by side apart; within one process the same name
// gives the same path.
inline std::string Temp(const std::string& name) {
    return testing::TempDir() + "/cli-" + std::to_string(::getpid()) + "-" + name;
}

// The samples of a RIFF/WAVE file's data chunk; empty when the file is not one.
inline std::vector<int16_t> WaveSamples(const std::string& path) {
    const std::vector<uint8_t> file = ReadWholeFile(path);
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return {};
    }
    size_t at = 12;
    while (at + 8 <= file.size()) {
        // Little-endian; the top byte is widened first so that shifting it by 24 cannot reach a
        // sign bit.
        const uint32_t size =
            file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t{file[at + 7]} << 24;
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            // A size larger than the file is cut to what is there.
            const size_t bytes = std::min<size_t>(size, file.size() - at - 8);
            std::vector<int16_t> samples(bytes / 2);
            std::memcpy(samples.data(), file.data() + at + 8, samples.size() * 2);
            return samples;
        }
        // Chunks are padded to even lengths: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace zeplo::test
