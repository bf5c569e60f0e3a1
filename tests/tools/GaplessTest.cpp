// An album cut from one continuous signal plays back as that signal: zeplo-cli decode joins the tracks
// without a gap. FLAC gives the source sample for sample; the lossy formats give exactly its number of
// samples, with no silence and no step at a join that the signal itself does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliRun.h"

namespace zeplo::test {
namespace {

constexpr uint32_t kRate = 44100;
// Where the tracks end, in sample frames of the 60 s signal: uneven, and not at frame boundaries.
constexpr size_t kCuts[] = {13 * kRate + 3701, 30 * kRate + 17, 41 * kRate + 29999, 60 * kRate};

struct Encoder {
    const char* Extension;
    const char* Command; // %in, %out
    bool Lossless;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

int Step(const std::vector<int16_t>& pcm, size_t frame, int channel) {
    return std::abs(pcm[2 * frame + channel] - pcm[2 * (frame - 1) + channel]);
}

class Gapless : public ::testing::TestWithParam<Encoder> {};

TEST_P(Gapless, AnAlbumCutFromOneSignalPlaysAsThatSignal) {
    const Encoder& encoder = GetParam();
    const std::string source = Temp(std::string(encoder.Extension) + "-album.wav");
    // Tones and noise on both sides, never silent.
    ASSERT_EQ(std::system(
                  ("sox -R -D -n -r 44100 -c 2 -b 16 " + source + " synth 60 sine 110-1760 pinknoise vol 0.4")
                      .c_str()),
              0);
    const std::vector<int16_t> signal = WaveSamples(source);
    ASSERT_EQ(signal.size(), 2 * kCuts[3]);
    std::string tracks;
    std::vector<std::string> files;
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        const std::string part = Temp(std::string(encoder.Extension) + "-" + std::to_string(i) + ".wav");
        const std::string encoded =
            Temp(std::string(encoder.Extension) + "-" + std::to_string(i) + "." + encoder.Extension);
        ASSERT_EQ(std::system(("sox -D " + source + " " + part + " trim " + std::to_string(start) + "s " +
                               std::to_string(kCuts[i] - start) + "s")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(Replace(Replace(encoder.Command, "%in", part), "%out", encoded).c_str()), 0);
        tracks += encoded + " ";
        files.push_back(part);
        files.push_back(encoded);
        start = kCuts[i];
    }
    const std::string joined = Temp(std::string(encoder.Extension) + "-joined.wav");
    const CliRun run = RunCli("decode " + tracks + joined, "timeout 120");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::vector<int16_t> played = WaveSamples(joined);
    ASSERT_EQ(played.size(), signal.size()) << "exactly the signal's length";
    if (encoder.Lossless) {
        EXPECT_TRUE(played == signal);
    }
    int largest = 0;
    for (size_t frame = 1; frame < kCuts[3]; ++frame) {
        largest = std::max({largest, Step(signal, frame, 0), Step(signal, frame, 1)});
    }
    for (size_t i = 0; i < 3; ++i) {
        const size_t join = kCuts[i];
        int zeros = 0;
        int longest = 0;
        for (size_t frame = join - 64; frame < join + 64; ++frame) {
            zeros = played[2 * frame] == 0 && played[2 * frame + 1] == 0 ? zeros + 1 : 0;
            longest = std::max(longest, zeros);
        }
        const int step = std::max(Step(played, join, 0), Step(played, join, 1));
        std::printf("%s join %zu: step %d (largest in the signal %d), longest zero run %d\n",
                    encoder.Extension, i + 1, step, largest, longest);
        EXPECT_LE(longest, 2) << "join " << i + 1;
        EXPECT_LE(step, largest) << "join " << i + 1;
    }
    for (const std::string& file : files) {
        std::remove(file.c_str());
    }
    std::remove(source.c_str());
    std::remove(joined.c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, Gapless,
                         ::testing::Values(Encoder{"flac", "sox -D %in %out", true},
                                           Encoder{"ogg", "oggenc -Q -q 4 -o %out %in", false},
                                           Encoder{"mp3", "lame --quiet -V 2 %in %out", false}),
                         [](const ::testing::TestParamInfo<Encoder>& param) {
                             return std::string(param.param.Extension);
                         });

} // namespace
} // namespace zeplo::test
