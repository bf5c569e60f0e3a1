// Seeks land where asked, in every format: for a table of targets the position reported is the
// target, and what is heard from there on is the track's own continuous decode from the target's
// sample on, the very first sample included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo::test {
namespace {

namespace fs = std::filesystem;

struct Format {
    const char* Name;
    const char* Extension;
    const char* Encode; // a shell command with %in and %out
};

const Format kFormats[] = {
    {"MP3 at a constant rate", "mp3", "lame --quiet -b 128 %in %out"},
    {"MP3 at a variable rate", "mp3", "lame --quiet -V 2 %in %out"},
    {"MP3 at 320 kbit/s", "mp3", "lame --quiet -b 320 %in %out"},
    {"MP3 at 8 kHz mono", "mp3", "sox -D %in -r 8000 -c 1 %in.8k.wav && lame --quiet -b 16 %in.8k.wav %out"},
    {"Ogg Vorbis", "ogg", "oggenc -Q -q 3 -o %out %in"},
    {"WAV", "wav", "cp %in %out"},
    {"FLAC", "flac", "sox -D %in %out"},
};

// Targets in ms, the last near the end of the 4-second signal.
const int32_t kTargets[] = {0, 1, 27, 500, 1000, 1234, 2999, 3900};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class SeekTable : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / "zeplo-flac.so", plugins_.Native("zeplo-flac.so"));
        // A sweep on one side and noise on the other: every sample differs from its neighbours.
        ASSERT_EQ(std::system(("sox -R -D -n -r 44100 -c 2 -b 16 " + Source() +
                               " synth 4 sine 100-6000 pinknoise vol 0.5")
                                  .c_str()),
                  0);
    }
    std::string Source() const { return folder_.Native("source.wav"); }

    // The engine's PCM from Play to the end, after seeking to ms (-1: no seek).
    std::vector<int16_t> PlayFrom(const std::string& path, int32_t ms, uint32_t* reported) {
        auto sink = std::make_shared<MemorySink>();
        StatusLog log;
        auto engine = MakeEngine(sink);
        engine->LoadPlugins(plugins_.Wide());
        EXPECT_EQ(engine->Open(WidePath(path)), 1);
        if (ms >= 0) {
            EXPECT_EQ(engine->Seek(ms), 1);
            *reported = engine->GetPosition();
        }
        engine->SetNotifyWindow(&log.Queue);
        EXPECT_EQ(engine->Play(), 1);
        EXPECT_TRUE(log.WaitFor(PlayerStatus::Stopped));
        engine.reset();
        return sink->Samples();
    }

    TempFolder folder_;
    TempFolder plugins_;
};

TEST_F(SeekTable, EveryFormatLandsOnTheSampleAsked) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.Name);
        const std::string path = folder_.Native(std::string("encoded.") + format.Extension);
        ASSERT_EQ(std::system(Replace(Replace(format.Encode, "%in", Source()), "%out", path).c_str()), 0);
        uint32_t unused = 0;
        const std::vector<int16_t> whole = PlayFrom(path, -1, &unused);
        ASSERT_FALSE(whole.empty());
        const uint32_t channels = std::string(format.Name).find("mono") != std::string::npos ? 1 : 2;
        const uint32_t rate = channels == 1 ? 8000 : 44100;
        for (const int32_t ms : kTargets) {
            SCOPED_TRACE(std::to_string(ms) + " ms");
            uint32_t reported = 0;
            const std::vector<int16_t> heard = PlayFrom(path, ms, &reported);
            const auto target = static_cast<size_t>(rate * static_cast<double>(ms) / 1000.0) * channels;
            // The position counts whole ms of whole samples: it may read one ms less.
            EXPECT_LE(reported, static_cast<uint32_t>(ms));
            EXPECT_GE(reported + 1, static_cast<uint32_t>(ms));
            ASSERT_LE(target, whole.size());
            ASSERT_EQ(heard.size(), whole.size() - target);
            const auto differ = std::mismatch(heard.begin(), heard.end(),
                                              whole.begin() + static_cast<std::ptrdiff_t>(target));
            EXPECT_EQ(differ.first, heard.end())
                << "differs from sample " << (differ.first - heard.begin()) / channels;
        }
        fs::remove(path);
    }
}

} // namespace
} // namespace zeplo::test
