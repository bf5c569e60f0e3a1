// Control operations from the test thread while the decoder thread plays Ogg Vorbis and converted WAV.
#include <gtest/gtest.h>

#include <random>

#include "formats/WavPlayback.h"

namespace zeplo {
namespace {

using namespace zeplo::testing;

void Stress(const std::string& path) {
    EnginePlayback playback;
    ASSERT_TRUE(playback.Open(path));
    std::mt19937 random(7);
    const uint32_t duration = playback.Engine->GetDuration();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        switch (random() % 6) {
        case 0:
        case 1:
            playback.Engine->Seek(static_cast<int32_t>(random() % (duration + 500)));
            break;
        case 2:
            playback.Engine->Pause();
            break;
        case 3:
            playback.Engine->Stop();
            break;
        case 4: {
            TrackInfo info{};
            playback.Engine->GetFileInfo(info);
            playback.Engine->GetPosition();
            break;
        }
        default:
            playback.Engine->Play();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    playback.Engine->Stop();
    EXPECT_EQ(playback.Engine->GetStatus(), PlayerStatus::Stopped);
    // Still whole after all that: it plays to the end once more.
    EXPECT_EQ(playback.PlayToEnd(), 0);
}

TEST(OggWavStress, OggVorbisUnderRandomControl) {
    Stress(Fixture("tone.ogg"));
}

TEST(OggWavStress, ConvertedWavUnderRandomControl) {
    Stress(Fixture("msadpcm-stereo.wav"));
}

TEST(OggWavStress, PcmWavUnderRandomControl) {
    Stress(Fixture("pcm16.wav"));
}

} // namespace
} // namespace zeplo
