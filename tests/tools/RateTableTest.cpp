// Every sample rate from 8000 to 48000 Hz, mono and stereo, in each format: the whole length decodes
// through zeplo-cli decode, and plays through zeplo-cli play on SDL's disk driver. At low rates the
// output's buffers are small (2048 bytes for 8 kHz mono), which once left decoding with no room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliRun.h"

namespace zeplo::test {
namespace {

constexpr uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr double kSeconds = 0.4;

struct Encoder {
    const char* Extension;
    // Encodes the WAV file at source into target.
    std::string (*Command)(const std::string& source, const std::string& target);
    // Decoders that play exactly the source's samples; the others may add a little at the ends.
    bool Exact;
};

// A tone on each channel, of a pitch the lowest rate still carries.
bool WriteSource(const std::string& path, uint32_t rate, int channels) {
    return std::system(("sox -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                        " -b 16 " + path + " synth " + std::to_string(kSeconds) +
                        " sine 440 sine 660 vol 0.5")
                           .c_str()) == 0;
}

void CheckFormat(const Encoder& encoder) {
    for (const uint32_t rate : kRates) {
        for (const int channels : {1, 2}) {
            const std::string name = std::to_string(rate) + "-" + std::to_string(channels);
            SCOPED_TRACE(std::string(encoder.Extension) + " " + name);
            const std::string source = Temp(name + "-source.wav");
            const std::string encoded = Temp(name + "." + encoder.Extension);
            const std::string decoded = Temp(name + "-decoded.wav");
            const std::string heard = Temp(name + "-heard.raw");
            ASSERT_TRUE(WriteSource(source, rate, channels));
            ASSERT_EQ(std::system(encoder.Command(source, encoded).c_str()), 0);

            const CliRun decode = RunCli("decode " + encoded + " " + decoded, "timeout 60");
            ASSERT_EQ(decode.ExitCode, 0) << decode.Output;
            const std::vector<int16_t> samples = WaveSamples(decoded);
            const size_t expected = WaveSamples(source).size();
            if (encoder.Exact) {
                EXPECT_EQ(samples.size(), expected);
            } else {
                EXPECT_GE(samples.size(), expected);
                EXPECT_LT(samples.size(), expected + 2 * 2304 * static_cast<size_t>(channels));
            }

            const CliRun play = RunCli("play " + encoded + " </dev/null",
                                       "timeout 60 env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + heard);
            ASSERT_EQ(play.ExitCode, 0) << play.Output;
            const std::vector<uint8_t> bytes = ReadWholeFile(heard);
            std::vector<int16_t> played(bytes.size() / 2);
            std::memcpy(played.data(), bytes.data(), played.size() * 2);
            EXPECT_NE(std::search(played.begin(), played.end(), samples.begin(), samples.end()), played.end())
                << "the whole decode is heard";
            for (const std::string& file : {source, encoded, decoded, heard}) {
                std::remove(file.c_str());
            }
        }
    }
}

TEST(RateTable, Wav) {
    CheckFormat(
        {"wav", [](const std::string& s, const std::string& t) { return "cp " + s + " " + t; }, true});
}

TEST(RateTable, Flac) {
    CheckFormat(
        {"flac", [](const std::string& s, const std::string& t) { return "sox -D " + s + " " + t; }, true});
}

TEST(RateTable, OggVorbis) {
    CheckFormat(
        {"ogg", [](const std::string& s, const std::string& t) { return "oggenc -Q -q 2 -o " + t + " " + s; },
         true});
}

TEST(RateTable, Mp3) {
    CheckFormat({"mp3",
                 [](const std::string& s, const std::string& t) { return "lame --quiet " + s + " " + t; },
                 false});
}

} // namespace
} // namespace zeplo::test
