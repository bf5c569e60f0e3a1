// ReplayGain measured on the engine's output: each format's tagged file against the same audio
// untagged, the peak's limit, a gapless join from a tagged track to an untagged one, and the sound
// unchanged while the setting is off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

bool RunTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

double Rms(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

double LevelDb(const std::vector<int16_t>& played, const std::vector<int16_t>& reference) {
    return 20.0 * std::log10(Rms(played.data(), played.size()) / Rms(reference.data(), reference.size()));
}

class ReplayGainOutput : public ::testing::Test {
protected:
    void SetUp() override {
        wav_ = Path("source.wav");
        // A sweep at half of full scale: room for 6 dB more before it clips.
        ASSERT_TRUE(RunTool("sox -R -n -r 44100 -c 2 -b 16 " + wav_ + " synth 2 sine 220-1760 vol 0.45"));
        for (const char* plugin : {"zeplo-flac.so", "zeplo-opus.so"}) {
            std::filesystem::copy_file(std::string(ZEPLO_BINARY_DIR) + "/" + plugin, plugins_.Native(plugin));
        }
    }
    std::string Path(const std::string& name) const { return folder_.Native(name); }

    // The whole file through an engine with the plug-ins, in the mode.
    std::vector<int16_t> Play(const std::string& path, ReplayGainMode mode, const std::string& next = "") {
        EnginePlayback playback;
        playback.Engine->LoadPlugins(WidePath(plugins_.Native()));
        playback.Engine->SetReplayGain(mode);
        EXPECT_TRUE(playback.Open(path)) << path;
        if (!next.empty()) {
            playback.Engine->SetNextTrack(WidePath(next));
        }
        EXPECT_EQ(playback.PlayToEnd(), 0) << path;
        return playback.Sink->Samples();
    }

    TempFolder folder_;
    TempFolder plugins_;
    std::string wav_;
};

// Each format's tags ask for -6 dB (Opus: R128 -11 dB, which is -6 dB at ReplayGain's reference):
// the output is 6 dB below the same audio untagged, and with the setting off it is that audio.
TEST_F(ReplayGainOutput, ATrackTaggedSixDecibelsDownPlaysSixDecibelsQuieter) {
    const std::string tag = "REPLAYGAIN_TRACK_GAIN=-6.00 dB";
    struct Case {
        const char* Plain;
        const char* Tagged;
        std::string MakePlain;
        std::string MakeTagged;
    };
    const Case cases[] = {
        {"plain.ogg", "tagged.ogg", "sox " + wav_ + " " + Path("plain.ogg"),
         "cp " + Path("plain.ogg") + " " + Path("tagged.ogg") + " && vorbiscomment -a -t '" + tag + "' " +
             Path("tagged.ogg")},
        {"plain.mp3", "tagged.mp3", "lame --quiet " + wav_ + " " + Path("plain.mp3"),
         "ffmpeg -v error -i " + Path("plain.mp3") + " -c copy -metadata 'REPLAYGAIN_TRACK_GAIN=-6.00 dB' " +
             Path("tagged.mp3")},
        {"plain.flac", "tagged.flac", "sox " + wav_ + " " + Path("plain.flac"),
         "ffmpeg -v error -i " + Path("plain.flac") + " -c copy -metadata 'REPLAYGAIN_TRACK_GAIN=-6.00 dB' " +
             Path("tagged.flac")},
        {"plain.opus", "tagged.opus", "opusenc --quiet " + wav_ + " " + Path("plain.opus"),
         "opusenc --quiet --comment R128_TRACK_GAIN=-2816 " + wav_ + " " + Path("tagged.opus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tagged);
        ASSERT_TRUE(RunTool(c.MakePlain));
        ASSERT_TRUE(RunTool(c.MakeTagged));
        const std::vector<int16_t> plain = Play(Path(c.Plain), ReplayGainMode::Track);
        ASSERT_FALSE(plain.empty());
        const std::vector<int16_t> quieter = Play(Path(c.Tagged), ReplayGainMode::Track);
        ASSERT_EQ(quieter.size(), plain.size());
        EXPECT_NEAR(LevelDb(quieter, plain), -6.0, 0.1);
        // Album mode takes the track's gain when the album's is not tagged; off leaves the sound be.
        EXPECT_NEAR(LevelDb(Play(Path(c.Tagged), ReplayGainMode::Album), plain), -6.0, 0.1);
        EXPECT_TRUE(Play(Path(c.Tagged), ReplayGainMode::Off) == plain);
    }
}

// +12 dB on audio whose peak is tagged 0.5 would clip: the gain stops at 2 (6.02 dB), and no sample
// reaches full scale. Without a peak tag nothing is made louder.
TEST_F(ReplayGainOutput, AGainThatWouldClipIsLimitedByThePeak) {
    const std::string plain = Path("plain.ogg");
    ASSERT_TRUE(RunTool("sox " + wav_ + " " + plain));
    const std::string peaked = Path("peaked.ogg");
    const std::string unpeaked = Path("unpeaked.ogg");
    ASSERT_TRUE(RunTool("cp " + plain + " " + peaked +
                        " && vorbiscomment -a -t 'REPLAYGAIN_TRACK_GAIN=+12.00 dB' -t "
                        "'REPLAYGAIN_TRACK_PEAK=0.5' " +
                        peaked));
    ASSERT_TRUE(RunTool("cp " + plain + " " + unpeaked +
                        " && vorbiscomment -a -t 'REPLAYGAIN_TRACK_GAIN=+12.00 dB' " + unpeaked));
    const std::vector<int16_t> reference = Play(plain, ReplayGainMode::Off);
    const std::vector<int16_t> louder = Play(peaked, ReplayGainMode::Track);
    EXPECT_NEAR(LevelDb(louder, reference), 20.0 * std::log10(2.0), 0.1);
    for (int16_t sample : louder) {
        ASSERT_TRUE(sample > INT16_MIN && sample < INT16_MAX);
    }
    EXPECT_NEAR(LevelDb(Play(unpeaked, ReplayGainMode::Track), reference), 0.0, 0.01);
}

// A tagged track joined gaplessly to an untagged one: the gain ends exactly where the first track
// does, and the second plays as it does alone.
TEST_F(ReplayGainOutput, TheGainChangesAtTheGaplessJoin) {
    const std::string first = Path("first.ogg");
    const std::string second = Path("second.ogg");
    ASSERT_TRUE(RunTool("sox " + wav_ + " " + first +
                        " && vorbiscomment -a -t 'REPLAYGAIN_TRACK_GAIN=-6.00 dB' " + first));
    ASSERT_TRUE(RunTool("sox -R -n -r 44100 -c 2 -b 16 " + second + " synth 1 pinknoise vol 0.4"));
    const std::vector<int16_t> alone = Play(second, ReplayGainMode::Track);
    const std::vector<int16_t> firstAlone = Play(first, ReplayGainMode::Track);
    const std::vector<int16_t> joined = Play(first, ReplayGainMode::Track, second);
    ASSERT_EQ(joined.size(), firstAlone.size() + alone.size());
    EXPECT_TRUE(std::equal(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(firstAlone.size()),
                           firstAlone.begin()));
    EXPECT_TRUE(std::equal(joined.begin() + static_cast<std::ptrdiff_t>(firstAlone.size()), joined.end(),
                           alone.begin()));
}

} // namespace
} // namespace zeplo
