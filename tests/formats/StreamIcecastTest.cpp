#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "formats/StreamPlayback.h"
#include "platform/files/TempFolder.h"
#include "support/IcecastServer.h"
#include "support/TlsServer.h"

// Whole stream playbacks from a private Icecast server fed by libshout's source client: what a real
// station sends, through the reader, the stream routine, the decoders and an output paced like a device.
namespace zeplo {
namespace {

using test::PacedPlayback;

const std::string kFixtures = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/";
constexpr uint32_t kBoundMs = 15000;
constexpr size_t kStereoFrame = 2; // samples

class StreamIcecast : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!server_.Start(reason)) {
            GTEST_SKIP() << "no Icecast server for this test: " << reason;
        }
    }

    // Plays the mount once its source is on the air (until then the server answers 404), with about two
    // seconds prebuffered: a source that has just started has little to burst, and the listener's slack
    // is what it prebuffered.
    bool PlayWhenOnAir(PacedPlayback& playback, const std::string& mount, int32_t prebufferBlocks) {
        return PlayUrlWhenOnAir(playback, server_.Url(mount), prebufferBlocks);
    }
    static bool PlayUrlWhenOnAir(PacedPlayback& playback, const std::string& url, int32_t prebufferBlocks) {
        StreamConfig config;
        playback.Engine->GetStreamConfig(config);
        config.BufferBlocks = 32;
        config.PrebufferBlocks = prebufferBlocks;
        playback.Engine->SetStreamConfig(config);
        for (int attempt = 0; attempt < 50; ++attempt) {
            const size_t seen = playback.Log.Statuses.size();
            if (!playback.Play(url)) {
                return false;
            }
            const auto after = [&](PlayerStatus status) {
                return std::find(playback.Log.Statuses.begin() + static_cast<std::ptrdiff_t>(seen),
                                 playback.Log.Statuses.end(),
                                 static_cast<int32_t>(status)) != playback.Log.Statuses.end();
            };
            playback.Log.Until([&] { return after(PlayerStatus::Playing) || after(PlayerStatus::Stopped); },
                               kBoundMs);
            if (after(PlayerStatus::Playing)) {
                // The log starts with this attempt: those before the source was on the air ended at
                // once, and a test of the playback reads its own statuses.
                const auto earlier = static_cast<std::ptrdiff_t>(seen);
                playback.Log.Statuses.erase(playback.Log.Statuses.begin(),
                                            playback.Log.Statuses.begin() + earlier);
                playback.Log.LParams.erase(playback.Log.LParams.begin(),
                                           playback.Log.LParams.begin() + earlier);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    test::IcecastServer server_;
};

TEST_F(StreamIcecast, Mp3StationTitleChangeAndTheFileSamples) {
    const std::string frame = test::ReadFileBytes(kFixtures + "mp3/cbr128.mp3");
    std::string feed;
    for (int i = 0; i < 15; ++i) {
        feed += frame;
    }
    const std::string feedPath = server_.File("feed.mp3");
    std::ofstream(feedPath, std::ios::binary) << feed;
    ASSERT_TRUE(server_.Feed("/live.mp3", "mp3", feedPath, "Zeplo Loop FM", "Test Tones"));
    const std::vector<int16_t> reference = test::DecodeFileSamples(feedPath);
    ASSERT_FALSE(reference.empty());

    PacedPlayback playback;
    ASSERT_TRUE(PlayWhenOnAir(playback, "/live.mp3", 16));
    char16_t name[kStreamTextChars];
    char16_t genre[kStreamTextChars];
    ASSERT_EQ(playback.Engine->GetStreamInfo(name, genre, nullptr), 1);
    EXPECT_EQ(test::NarrowText(name), "Zeplo Loop FM");
    EXPECT_EQ(test::NarrowText(genre), "Test Tones");

    ASSERT_TRUE(server_.SetTitle("/live.mp3", "Loop%20Artist%20-%20Changed%20Title"));
    EXPECT_TRUE(
        playback.Log.Until([&] { return playback.Log.HasTitle("Loop Artist - Changed Title"); }, kBoundMs));
    char16_t title[kStreamTextChars];
    ASSERT_EQ(playback.Engine->GetStreamTitle(title), 1);
    EXPECT_EQ(test::NarrowText(title), "Loop Artist - Changed Title");

    // A second of audio, then the frames played are the engine's own decode of the file fed in.
    ASSERT_TRUE(test::Eventually([&] { return playback.Sink->Size() >= 44100 * 4; }, kBoundMs));
    playback.Engine->Stop();
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    // The stream played on without a reconnection.
    const std::vector<int32_t> statuses = {3, 1, 0};
    EXPECT_EQ(playback.Log.Statuses, statuses);
    EXPECT_TRUE(test::PlayedWithin(playback.Sink->Samples(), reference, 4 * 1152 * kStereoFrame,
                                   8 * 1152 * kStereoFrame));
}

// Icecast's own TLS listener with a certificate the test made: the station plays over https, by
// address and by name, sample for sample.
TEST_F(StreamIcecast, AnMp3StationOverTls) {
    test::TestCertificates certificates;
    std::string reason;
    ASSERT_TRUE(certificates.Make(reason)) << reason;
    certificates.Trust();
    test::IcecastServer server;
    ASSERT_TRUE(server.EnableTls(certificates.Combined("server")));
    ASSERT_TRUE(server.Start(reason)) << reason;
    const std::string feedPath = server.File("feed.mp3");
    std::string feed;
    for (int i = 0; i < 15; ++i) {
        feed += test::ReadFileBytes(kFixtures + "mp3/cbr128.mp3");
    }
    std::ofstream(feedPath, std::ios::binary) << feed;
    ASSERT_TRUE(server.Feed("/tls.mp3", "mp3", feedPath, "Zeplo Secure FM", "Tests"));
    const std::vector<int16_t> reference = test::DecodeFileSamples(feedPath);
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        PacedPlayback playback;
        ASSERT_TRUE(PlayUrlWhenOnAir(playback, server.TlsUrl("/tls.mp3", host), 16)) << host;
        char16_t name[kStreamTextChars];
        ASSERT_EQ(playback.Engine->GetStreamInfo(name, nullptr, nullptr), 1);
        EXPECT_EQ(test::NarrowText(name), "Zeplo Secure FM");
        ASSERT_TRUE(test::Eventually([&] { return playback.Sink->Size() >= 44100 * 4; }, kBoundMs));
        playback.Engine->Stop();
        EXPECT_TRUE(test::PlayedWithin(playback.Sink->Samples(), reference, 4 * 1152 * kStereoFrame,
                                       8 * 1152 * kStereoFrame))
            << host;
    }
}

// An AAC station holds chance MPEG frame headers; each start joins it somewhere else, and every one
// must say that it knows no format for it rather than play noise or silence as MPEG audio.
TEST_F(StreamIcecast, AnAacMountIsRefusedAtEveryStart) {
    ASSERT_TRUE(server_.FeedWithFfmpeg("/aac", kFixtures + "stream/station.aac", "adts", "audio/aac"));
    int refused = 0;
    for (int start = 0; start < 20; ++start) {
        PacedPlayback playback;
        StreamConfig config;
        playback.Engine->GetStreamConfig(config);
        config.BufferBlocks = 8;
        config.PrebufferBlocks = 2;
        ASSERT_EQ(playback.Engine->SetStreamConfig(config), 1);
        // Until the source is on the air the server answers 404.
        for (int attempt = 0; attempt < 50; ++attempt) {
            ASSERT_TRUE(playback.Play(server_.Url("/aac")));
            ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
            if (playback.Engine->LastStreamFailure.load() != StreamContext::StreamFailure::Connect) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(playback.Engine->DetectedKind.load(), StreamContext::StreamKind::None) << start;
        refused +=
            playback.Engine->LastStreamFailure.load() == StreamContext::StreamFailure::UnknownFormat ? 1 : 0;
        EXPECT_EQ(playback.Sink->Size(), 0u) << start;
    }
    EXPECT_EQ(refused, 20);
}

TEST_F(StreamIcecast, ChainedOggTitlesAndTheFileSamples) {
    const std::string chainPath = server_.File("chain.ogg");
    std::ofstream(chainPath, std::ios::binary) << test::ReadFileBytes(kFixtures + "stream/first.ogg")
                                               << test::ReadFileBytes(kFixtures + "stream/second.ogg");
    ASSERT_TRUE(server_.Feed("/live.ogg", "ogg", chainPath, "Zeplo Ogg FM", "Chains"));
    const std::vector<int16_t> reference = test::DecodeFileSamples(chainPath);
    ASSERT_FALSE(reference.empty());

    PacedPlayback playback;
    ASSERT_TRUE(PlayWhenOnAir(playback, "/live.ogg", 4));
    EXPECT_EQ(playback.Engine->Format.SampleRate, 44100);
    // The second logical stream brings its own headers and its title, posted once.
    ASSERT_TRUE(
        playback.Log.Until([&] { return playback.Log.HasTitle("Loop Artist - Second Song"); }, kBoundMs));
    ASSERT_GE(playback.Log.Titles.size(), 2u);
    EXPECT_EQ(playback.Log.Titles[0], "Loop Artist - First Song");
    EXPECT_EQ(std::count(playback.Log.Titles.begin(), playback.Log.Titles.end(), "Loop Artist - Second Song"),
              1);
    playback.Engine->Stop();
    const std::vector<int16_t> played = playback.Sink->Samples();
    EXPECT_TRUE(test::PlayedWithin(played, reference, 22050 * kStereoFrame, 4096));
}

// An Ogg Opus station, which only the Opus plug-in decodes: two tracks (two links) of three seconds,
// played to the file's own samples.
TEST_F(StreamIcecast, OpusStationThroughThePlugin) {
    const std::string plugin = std::string(ZEPLO_BINARY_DIR) + "/zeplo-opus.so";
    if (!std::filesystem::exists(plugin)) {
        GTEST_SKIP() << "the Opus plug-in is not built";
    }
    const std::string wav = server_.File("source.wav");
    const std::string first = server_.File("first.opus");
    const std::string second = server_.File("second.opus");
    ASSERT_EQ(std::system(("sox -R -n -r 48000 -b 16 -c 2 " + wav +
                           " synth 3 sine 220-1760 pinknoise vol 0.4 && " + "opusenc --quiet --serial 1 " +
                           wav + " " + first + " && opusenc --quiet --serial 2 " + wav + " " + second)
                              .c_str()),
              0);
    const std::string chainPath = server_.File("chain.opus");
    std::ofstream(chainPath, std::ios::binary) << test::ReadFileBytes(first) << test::ReadFileBytes(second);
    const std::string referencePath = server_.File("chain.raw");
    ASSERT_EQ(std::system(("opusdec --quiet --no-dither " + chainPath + " " + referencePath).c_str()), 0);
    const std::string referenceBytes = test::ReadFileBytes(referencePath);
    std::vector<int16_t> reference(referenceBytes.size() / 2);
    std::memcpy(reference.data(), referenceBytes.data(), reference.size() * 2);
    ASSERT_TRUE(server_.Feed("/live.opus", "ogg", chainPath, "Zeplo Opus FM", "Chains"));

    PacedPlayback playback;
    test::TempFolder plugins;
    std::filesystem::copy_file(plugin, plugins.Native("zeplo-opus.so"));
    playback.Engine->LoadPlugins(WidePath(plugins.Native()));
    ASSERT_TRUE(PlayWhenOnAir(playback, "/live.opus", 4));
    EXPECT_EQ(playback.Engine->Format.SampleRate, 48000);
    EXPECT_EQ(playback.Engine->Format.Channels, 2);
    // Into the second link, then the played samples are found in the file's decode.
    ASSERT_TRUE(
        test::Eventually([&] { return playback.Sink->Size() >= size_t{48000} * 4 * 7 / 2; }, kBoundMs));
    playback.Engine->Stop();
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    const std::vector<int16_t> played = playback.Sink->Samples();
    // A decoder that joins a link midway has converged on the file's decode within a second.
    EXPECT_TRUE(test::PlayedWithin(played, reference, 48000 * kStereoFrame, 24000 * kStereoFrame));
    EXPECT_TRUE(test::PlayedWithin(played, reference, 144000 * kStereoFrame, 24000 * kStereoFrame));
}

} // namespace
} // namespace zeplo
