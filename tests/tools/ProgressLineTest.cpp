/*
 * Feeds one fixed run of reports to a ProgressLine writing into a temporary file, live and not,
 * and compares the exact bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProgressLine.h"

namespace zeplo {
namespace {

// What the line writes for a run of progress reports.
std::string Written(bool live) {
    std::FILE* out = std::tmpfile();
    ProgressLine progress(out, live);
    progress.Show(PlayerStatus::Starting, 0, 61000, "a.mp3");
    progress.Show(PlayerStatus::Playing, 1500, 61000, "a.mp3");
    progress.Show(PlayerStatus::Playing, 2500, 61000, "a.mp3");
    progress.Show(PlayerStatus::Paused, 2600, 61000, "a.mp3");
    progress.Show(PlayerStatus::Stopped, 0, 61000, "a.mp3");
    progress.Finish();
    progress.Show(PlayerStatus::Playing, 0, 5000, "b.ogg");
    progress.Finish();
    // The position after the last write is the length of the text, so it is taken before the
    // rewind.
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return text;
}

TEST(ProgressLine, LiveOnATerminalOneLinePerChangeOtherwise) {
    // Still playing at 2500 ms adds no line; the pause at 2600 ms does, cut down to 0:02.
    EXPECT_EQ(Written(false), "0:01 / 1:01  a.mp3\n"
                              "0:02 / 1:01  a.mp3 (paused)\n"
                              "0:00 / 0:05  b.ogg\n");
    // Here 2500 ms is drawn too: the carriage return goes back over the line, the escape clears
    // any longer text's tail, and the line break waits for Finish.
    EXPECT_EQ(Written(true), "\r0:00 / 1:01  a.mp3\x1b[K"
                             "\r0:01 / 1:01  a.mp3\x1b[K"
                             "\r0:02 / 1:01  a.mp3\x1b[K"
                             "\r0:02 / 1:01  a.mp3 (paused)\x1b[K\n"
                             "\r0:00 / 0:05  b.ogg\x1b[K\n");
}

} // namespace
} // namespace zeplo
