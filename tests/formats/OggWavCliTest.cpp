// zeplo-cli info and decode on Ogg Vorbis, WAV and plug-in files, run as a program.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

const std::string Cli = std::string(ZEPLO_BINARY_DIR) + "/zeplo-cli";

// Standard output and the exit code of one run.
std::pair<std::string, int> RunCli(const std::string& arguments) {
    std::string output;
    // Error output is dropped, so the tests see only what the program prints as its result.
    std::FILE* pipe = ::popen((Cli + " " + arguments + " 2>/dev/null").c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    // pclose waits for the program and returns a wait status, not the exit code itself. A run that
    // did not exit normally gives -1, which matches no code expected here.
    int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The samples behind a 44-byte WAV header. A shorter file gives an empty result, because begin() +
// 44 would lie past its end.
std::vector<uint8_t> WaveData(const std::string& path) {
    std::vector<uint8_t> file = ReadBytes(path);
    return file.size() < 44 ? std::vector<uint8_t>{} : std::vector<uint8_t>(file.begin() + 44, file.end());
}

TEST(OggWavCli, InfoNamesTheModuleAndTags) {
    struct Case {
        const char* File;
        std::vector<std::string> Lines;
    } cases[] = {
        {"tone.ogg",
         {"module: ogg-vorbis", "channels: 2", "sample_rate: 22050", "duration_ms: 6000", "title: Ogg Tone",
          "year: 2007", "track: 5"}},
        {"ima.wav", {"module: wav", "channels: 1", "sample_rate: 11025", "duration_ms: 1000"}},
        {"tone.flac", {"module: plugin", "duration_ms: 1000", "title: Flac Tone", "track: 3"}},
    };
    for (const Case& c : cases) {
        auto [output, code] = RunCli("info " + Fixture(c.File));
        EXPECT_EQ(code, 0) << c.File;
        for (const std::string& line : c.Lines) {
            // The line break belongs to the search: without it "track: 5" would also be found in
            // "track: 50".
            EXPECT_NE(output.find(line + "\n"), std::string::npos) << c.File << ": " << line << "\n"
                                                                   << output;
        }
    }
}

TEST(OggWavCli, DecodeWritesThePcmOfPlayback) {
    TempFolder folder;
    struct Case {
        const char* File;
        const char* Reference; // a decode by sox, or nullptr for the Ogg file's Tremor decode
    } cases[] = {{"ima.wav", "ima.raw"}, {"msadpcm.wav", "msadpcm.raw"}, {"tone.flac", "tone-flac.raw"}};
    for (const Case& c : cases) {
        std::string out = folder.Native("out.wav");
        // The exit code is checked for each case because all of them write to the same out.wav,
        // where an earlier result could remain.
        EXPECT_EQ(RunCli("decode " + Fixture(c.File) + " " + out).second, 0) << c.File;
        EXPECT_TRUE(WaveData(out) == ReadBytes(Fixture(c.Reference))) << c.File;
    }
    std::string out = folder.Native("ogg.wav");
    EXPECT_EQ(RunCli("decode " + Fixture("tone.ogg") + " " + out).second, 0);
    // The Ogg decode is checked by length: 6 s * 22050 frames * 4 bytes per stereo frame = 529200
    // bytes.
    EXPECT_EQ(WaveData(out).size(), 6u * 22050 * 4);
}

TEST(OggWavCli, UnplayableFilesExitWithOne) {
    TempFolder folder;
    std::vector<uint8_t> ogg = ReadBytes(Fixture("tone.ogg"));
    std::string cut = folder.Native("cut.ogg");
    // 100 bytes hold the first Ogg page and end inside the second, before the Vorbis headers are
    // complete.
    WriteBytes(cut, {ogg.begin(), ogg.begin() + 100});
    std::string riff = folder.Native("riff.wav");
    // The fmt chunk announces 2 bytes (little-endian 2, 0, 0, 0) and the file ends right there, so
    // no format can be read.
    WriteBytes(riff, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 2, 0, 0, 0});
    for (const std::string& path : {cut, riff}) {
        // Both commands must exit with exactly 1; a crash would show as another code.
        EXPECT_EQ(RunCli("info " + path).second, 1) << path;
        EXPECT_EQ(RunCli("decode " + path + " " + folder.Native("x.wav")).second, 1) << path;
    }
}

} // namespace
} // namespace zeplo
