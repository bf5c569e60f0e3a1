/*
 * Tests the built zeplo-cli from outside, through its exit codes, its printed text and the samples
 * it writes. Decoded output is compared with a plain libmad decode of the same bytes or with the
 * source samples, and playback goes to a file through SDL's disk audio driver, so no sound device
 * is needed. Across the tests 0 means success, 1 a file that cannot be used and 2 a wrong command
 * line. Working files get names from Temp and are removed as each test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "CliRun.h"
#include "RawPcm.h"
#include "engine/LibmadReference.h"

namespace zeplo::test {
namespace {

TEST(ZeploCliDecode, WritesThePcmOfAPlainLibmadDecodeSampleForSample) {
    const char* fixtures[] = {"cbr128.mp3",       "vbr.mp3",          "mono.mp3",        "layer2.mp2",
                              "mpeg2-16000.mp3",  "mpeg2-22050.mp3",  "mpeg2-24000.mp3", "mpeg25-8000.mp3",
                              "mpeg25-11025.mp3", "mpeg25-12000.mp3", "tagged.mp3",      "silence.mp3"};
    const std::string out = Temp("out.wav");
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        // The fixtures share one output path. The assertion on the exit code stops the test before
        // samples left by the previous fixture could be compared.
        const CliRun run = RunCli("decode " + Mp3Fixture(fixture) + " " + out);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        const std::vector<int16_t> reference = DecodeMusicWithLibmad(ReadWholeFile(Mp3Fixture(fixture)));
        // Without this, two empty results would compare as equal.
        ASSERT_GT(reference.size(), 0u);
        EXPECT_EQ(WaveSamples(out), reference);
    }
    std::remove(out.c_str());
}

TEST(ZeploCliDecode, StartAndVolumeOptionsShapeTheOutput) {
    const std::string out = Temp("start.wav");
    const std::vector<int16_t> reference = DecodeMusicWithLibmad(ReadWholeFile(Mp3Fixture("cbr128.mp3")));
    ASSERT_EQ(RunCli("decode --start 1000 " + Mp3Fixture("cbr128.mp3") + " " + out).ExitCode, 0);
    const std::vector<int16_t> started = WaveSamples(out);
    // About half of the two seconds remain; the tail is the reference's tail.
    EXPECT_GT(started.size(), reference.size() * 4 / 10);
    EXPECT_LT(started.size(), reference.size() * 6 / 10);
    // The comparison below steps back 20000 samples from the end, so both vectors must be at least
    // that long.
    ASSERT_GT(started.size(), 20000u);
    // An equal tail shows that the missing part was taken from the beginning and not from the end.
    EXPECT_TRUE(std::equal(started.end() - 20000, started.end(), reference.end() - 20000));

    ASSERT_EQ(RunCli("decode --volume 0 " + Mp3Fixture("cbr128.mp3") + " " + out).ExitCode, 0);
    const std::vector<int16_t> muted = WaveSamples(out);
    // Volume 0 must silence the samples without dropping them, so the length is checked as well as
    // the zeros.
    EXPECT_EQ(muted.size(), reference.size());
    EXPECT_EQ(std::count(muted.begin(), muted.end(), 0), static_cast<std::ptrdiff_t>(muted.size()));

    ASSERT_EQ(
        RunCli("decode --skip-silence --exact-length " + Mp3Fixture("silence.mp3") + " " + out).ExitCode, 0);
    const size_t trimmed = WaveSamples(out).size();
    // The bounds are 80000 and 100000 samples. One second of 44100 Hz stereo is 88200, well
    // inside; three seconds would be 264600.
    EXPECT_GT(trimmed, 2u * 40000);
    EXPECT_LT(trimmed, 2u * 50000); // one second of tone out of three
    std::remove(out.c_str());
}

TEST(ZeploCliInfo, PrintsTheFormatTheDurationAndTheTags) {
    const CliRun tagged = RunCli("info " + Mp3Fixture("tagged.mp3"));
    ASSERT_EQ(tagged.ExitCode, 0) << tagged.Output;
    // The line end in each expected text keeps a longer value from matching: "track: 7" would also
    // be found in "track: 70".
    for (const char* line : {"module: mp3\n", "version: 1\n", "layer: 3\n", "channels: 1\n",
                             "sample_rate: 44100\n", "title: Fixture Title\n", "artist: Fixture Artist\n",
                             "album: Fixture Album\n", "genre: Rock\n", "year: 2004\n", "track: 7\n"}) {
        EXPECT_NE(tagged.Output.find(line), std::string::npos) << line << tagged.Output;
    }
    const CliRun plain = RunCli("info " + Mp3Fixture("cbr128.mp3"));
    EXPECT_NE(plain.Output.find("duration_ms: 2000\n"), std::string::npos) << plain.Output;
    EXPECT_NE(plain.Output.find("bitrate: 128\n"), std::string::npos) << plain.Output;
}

// RunCli has no time limit, so a hang shows as a test that does not finish; a crash shows as an
// exit code other than 1.
TEST(ZeploCli, BadFilesNeverCrashOrHangAndExitWithOne) {
    const std::vector<uint8_t> real = ReadWholeFile(Mp3Fixture("cbr128.mp3"));
    std::vector<uint8_t> garbage(20000);
    for (size_t i = 0; i < garbage.size(); ++i) {
        // Scrambled bytes that are the same in every run, so a failure can be repeated. Index 0
        // gives 0 and index 1 gives 187.
        garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    // An ID3v2 tag that claims 256 MB in a file of 30 bytes.
    std::vector<uint8_t> lyingTag = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    // Each size byte of the tag carries 7 bits, so four times 0x7F is the largest size it can
    // state, 268435455 bytes. The zeros fill the ten header bytes up to 30.
    lyingTag.resize(30, 0);
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"empty.mp3", {}},
        {"garbage.mp3", garbage},
        {"short.mp3", std::vector<uint8_t>(real.begin(), real.begin() + 300)},
        {"lying-tag.mp3", lyingTag},
    };
    const std::string out = Temp("bad.wav");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = Temp(name);
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        // Both commands must refuse each file, so that info cannot accept what decode rejects.
        for (const std::string& command : {"info " + path, "decode " + path + " " + out}) {
            const CliRun run = RunCli(command);
            EXPECT_EQ(run.ExitCode, 1) << run.Output;
            EXPECT_NE(run.Output.find(path), std::string::npos) << run.Output;
            // Standard output and standard error are counted together: exactly one line, naming
            // the file, also rules out partial results printed before the error.
            EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 1) << run.Output;
        }
        std::remove(path.c_str());
    }
    // A path that was never created has to end the same way as an unusable file.
    EXPECT_EQ(RunCli("info " + Temp("missing.mp3")).ExitCode, 1);
    std::remove(out.c_str());
}

// The cut at a third of the bytes pays no heed to frame borders. Unlike the 300-byte file above,
// this one holds enough to decode, so the command succeeds, and libmad's decode of the same cut
// bytes says how much must come out.
TEST(ZeploCli, ATruncatedFileDecodesWhatItHolds) {
    const std::vector<uint8_t> real = ReadWholeFile(Mp3Fixture("vbr.mp3"));
    const std::vector<uint8_t> cut(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(real.size() / 3));
    const std::string path = Temp("cut.mp3");
    const std::string out = Temp("cut.wav");
    ASSERT_TRUE(WriteWholeFile(path, cut));
    ASSERT_EQ(RunCli("decode " + path + " " + out).ExitCode, 0);
    EXPECT_EQ(WaveSamples(out), DecodeMusicWithLibmad(cut));
    std::remove(path.c_str());
    std::remove(out.c_str());
}

// Into a pipe the progress is plain lines: one per track here, without escapes or carriage returns.
TEST(ZeploCliPlay, ProgressIntoAPipeIsOneLinePerChange) {
    const std::string first = Mp3Fixture("tagged.mp3");
    const std::string second = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/audio/pcm8.wav";
    // Input from /dev/null keeps the command off the terminal the tests run in.
    const CliRun run = RunCli("play " + first + " " + second + " </dev/null",
                              "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Temp("play.raw"));
    std::remove(Temp("play.raw").c_str());
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output.find_first_of("\r\x1b"), std::string::npos) << run.Output;
    for (const std::string& file : {first, second}) {
        // SDL's disk driver adds lines of its own.
        const std::string line = "0:00 / 0:01  " + file + "\n";
        const size_t at = run.Output.find(line);
        // The second search starts one character later and must find nothing, which proves the
        // line came once. If the line is missing, npos + 1 wraps to 0 and that search fails too,
        // so just this check reports it.
        EXPECT_NE(at, std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find(line, at + 1), std::string::npos) << run.Output;
    }
}

// With the output's own feeding thread the drain waits until the device has played the last buffers,
// so the last file is heard to its end before the program exits. On a loaded machine the feeding thread
// may play silence where the decoder fell behind, so silent samples are left out of the comparison.
TEST(ZeploCliPlay, TheBufferThreadPlaysTheLastFileToItsEnd) {
    const std::string wav = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/audio/pcm16.wav";
    const std::string raw = Temp("feed.raw");
    const CliRun run = RunCli("play --buffer-thread " + wav + " </dev/null",
                              "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw);
    // Read and removed before the exit code is asserted, so a failed run leaves no raw file
    // behind.
    const std::vector<int16_t> samples = ReadRawSamples(raw);
    std::remove(raw.c_str());
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::vector<int16_t> source = WaveSamples(wav);
    // Guards the search below: an empty expected sequence would be found in whatever was played.
    ASSERT_EQ(source.size(), 11025u);
    // Works on a copy and closes the gaps, so 5, 0, 0, 7 becomes 5, 7. Source and output go
    // through it alike, since the source's own zeros vanish as well.
    const auto sounding = [](std::vector<int16_t> pcm) {
        pcm.erase(std::remove(pcm.begin(), pcm.end(), int16_t{0}), pcm.end());
        return pcm;
    };
    const std::vector<int16_t> expected = sounding(source);
    const std::vector<int16_t> played = sounding(samples);
    // A search rather than a comparison from the start, so further samples before or after the
    // file do not matter, but its last ones must be there.
    const auto at = std::search(played.begin(), played.end(), expected.begin(), expected.end());
    EXPECT_NE(at, played.end()) << "the whole file, its last 0.1 s included";
}

// On a loaded machine the command's own thread may not run again until the engine has decoded a short
// first file to its end: the files after it must be the engine's by then, or playback stops there. The
// preloaded library holds the main thread back after each thread it starts.
TEST(ZeploCli, FilesAfterAShortFirstOneFollowItWhileTheCommandLags) {
    const std::string first = Temp("short.wav");
    const std::string second = Temp("after.wav");
    // At 11025 Hz, 0.2 seconds are 2205 samples, short enough to be decoded before the delayed
    // main thread runs again. The test needs sox on the path.
    ASSERT_EQ(std::system(("sox -n -r 11025 -c 1 -b 16 " + first + " synth 0.2 sine 440 vol 0.5").c_str()),
              0);
    ASSERT_EQ(std::system(("sox -n -r 11025 -c 1 -b 16 " + second + " synth 0.3 sine 660 vol 0.5").c_str()),
              0);
    std::vector<int16_t> joined = WaveSamples(first);
    const std::vector<int16_t> after = WaveSamples(second);
    joined.insert(joined.end(), after.begin(), after.end());
    // Under ASan its runtime would have to come first; the preloaded library is built without it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept in front: "a=1" becomes "a=1:verify_asan_link_order=0". As
    // assignments before the command they reach zeplo-cli and not the shell that starts it.
    const std::string lag = "ASAN_OPTIONS='" + (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                            "verify_asan_link_order=0' LD_PRELOAD=" ZEPLO_BINARY_DIR
                            "/tests/lagging-main-thread.so";

    const std::string out = Temp("lagging.wav");
    const CliRun decode = RunCli("decode " + first + " " + second + " " + out, lag);
    EXPECT_EQ(decode.ExitCode, 0) << decode.Output;
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of samples.
    EXPECT_TRUE(WaveSamples(out) == joined);

    const std::string raw = Temp("lagging.raw");
    const CliRun play = RunCli("play " + first + " " + second + " </dev/null",
                               lag + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw);
    EXPECT_EQ(play.ExitCode, 0) << play.Output;
    const std::vector<int16_t> samples = ReadRawSamples(raw);
    // Nothing is filtered out here, so even a short silence between the two files fails the test;
    // samples before or after the pair are allowed.
    EXPECT_NE(std::search(samples.begin(), samples.end(), joined.begin(), joined.end()), samples.end())
        << "the two files heard one after the other, as one output";
    for (const std::string& file : {first, second, out, raw}) {
        std::remove(file.c_str());
    }
}

TEST(ZeploCli, UsageErrorsExitWithTwo) {
    const std::string file = Mp3Fixture("cbr128.mp3");
    // Covers missing and unknown commands, missing files, values out of range or too few, and
    // options the command does not take. In the "--start" case the file name stands where the
    // number belongs.
    const std::string usage[] = {
        "",
        "frobnicate " + file,
        "info",
        "decode " + file,
        "decode --volume 300 " + file + " x.wav",
        "decode --eq 1,2,3 " + file + " x.wav",
        "decode --start " + file + " x.wav",
        "decode --buffer-thread " + file + " x.wav",
        "play --bogus " + file,
        "play",
    };
    for (const std::string& arguments : usage) {
        // The arguments are printed on failure, since the exit code alone would not tell which
        // entry was wrong.
        EXPECT_EQ(RunCli(arguments).ExitCode, 2) << arguments;
    }
}

} // namespace
} // namespace zeplo::test
