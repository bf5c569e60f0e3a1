#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/Mp3Source.h"
#include "formats/StreamPlayback.h"
#include "formats/StreamPlayer.h"
#include "platform/files/TempFolder.h"
#include "support/LoopbackServer.h"

// Network streams through the whole engine from servers scripted on 127.0.0.1: the receiving thread,
// the decoder thread and an output paced like a real device all run for real.
namespace zeplo {
namespace {

using test::LoopbackConnection;
using test::LoopbackServer;
using test::PacedPlayback;

const std::string kMp3 = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3";
constexpr uint32_t kBoundMs = 20000;

std::string Syncsafe(uint32_t size) {
    return {static_cast<char>((size >> 21) & 0x7F), static_cast<char>((size >> 14) & 0x7F),
            static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)};
}

// An ID3v2.3 tag with Latin-1 artist and title frames.
std::string Id3Tag(const std::string& artist, const std::string& title) {
    std::string frames;
    for (const auto& [id, text] : {std::pair{"TPE1", artist}, std::pair{"TIT2", title}}) {
        const uint32_t size = static_cast<uint32_t>(text.size() + 1);
        frames += std::string(id) + std::string(3, '\0') + static_cast<char>(size) + std::string(2, '\0') +
                  '\0' + text;
    }
    return std::string("ID3\x03\x00\x00", 6) + Syncsafe(static_cast<uint32_t>(frames.size())) + frames;
}

std::string Head(const std::string& icyHeaders) {
    return "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n" + icyHeaders + "\r\n";
}

// Small blocks and a short prebuffer keep each scenario to a few seconds of real time.
void ShortBuffers(PlayerEngine& engine) {
    StreamConfig config;
    engine.GetStreamConfig(config);
    config.BufferBlocks = 16;
    config.PrebufferBlocks = 4;
    ASSERT_EQ(engine.SetStreamConfig(config), 1);
}

TEST(StreamPlayer, StationNameFromAnId3Tag) {
    const std::string artist(127, 'a');
    struct Case {
        std::string Chunk;
        std::string Name;
    };
    const Case cases[] = {
        {Id3Tag("Loop Artist", "Station Title") + "audio", "Loop Artist - Station Title"},
        {Id3Tag(artist, std::string(129, 't')), artist + " - " + std::string(129, 't')}, // 259 characters
        {Id3Tag(artist, std::string(130, 't')), std::string(130, 't')}, // would be 260: the title alone
        {Id3Tag("", "Only Title"), "Only Title"},
        {Id3Tag("Artist Only", ""), ""},
        {"no tag here", ""},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.Chunk.data());
        const std::u16string name = StreamPlayer::StationNameFromId3({bytes, c.Chunk.size()});
        EXPECT_EQ(std::string(name.begin(), name.end()), c.Name) << c.Chunk.substr(0, 40);
    }
}

// An AAC station's bytes hold chance MPEG frame headers, two of which may even follow each other; only
// a run of consistent frames is MPEG audio. Every window of the station and of MPEG audio at any
// alignment is judged.
TEST(StreamPlayer, MpegAudioIsKnownByARunOfFramesAndAacIsNot) {
    struct Case {
        std::string File;
        bool Mpeg;
    };
    const std::string fixtures = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/";
    const Case cases[] = {
        {fixtures + "stream/station.aac", false}, {fixtures + "mp3/cbr128.mp3", true},
        {fixtures + "mp3/vbr.mp3", true},         {fixtures + "mp3/layer2.mp2", true},
        {fixtures + "mp3/mono.mp3", true},        {fixtures + "stream/low24.mp3", true},
    };
    for (const Case& c : cases) {
        const std::string bytes = test::ReadFileBytes(c.File);
        ASSERT_GT(bytes.size(), 3 * StreamPlayer::kChunkBytes) << c.File;
        int taken = 0;
        int windows = 0;
        // Past the first 2 KB, where a tag may stand, up to the last whole window.
        for (size_t at = 2048; at + StreamPlayer::kChunkBytes <= bytes.size(); at += 97, ++windows) {
            FormatInfo format;
            const auto* chunk = reinterpret_cast<const uint8_t*>(bytes.data() + at);
            taken += Mp3Source::DetectStream({chunk, StreamPlayer::kChunkBytes}, format) ? 1 : 0;
        }
        EXPECT_EQ(taken, c.Mpeg ? windows : 0) << c.File << ": " << taken << " of " << windows;
    }
}

// A 24 kbit/s station sends 3 KB a second: a prebuffer counted in blocks would wait many seconds, one
// of about two seconds sounds from the first 2.5 s of audio, with its rate in the headers or without.
TEST(StreamPlayer, ALowRateStationSoundsFromTheFirstSecondsOfItsAudio) {
    const std::string mp3 =
        test::ReadFileBytes(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/stream/low24.mp3");
    constexpr size_t kBytesPerSecond = 24000 / 8;
    for (const std::string& rate : {std::string("icy-br: 24\r\n"), std::string()}) {
        PacedPlayback playback;
        std::atomic<bool> soundedInTheHold{false};
        {
            LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
                connection.Send(Head("icy-name: Low FM\r\n" + rate));
                // 2.5 s of the station in real time, then a hold shorter than the reader's 5 s of patience.
                for (size_t at = 0; at < kBytesPerSecond * 5 / 2; at += kBytesPerSecond / 10) {
                    connection.Send(mp3.substr(at, kBytesPerSecond / 10));
                    connection.Pause(100);
                }
                for (int wait = 0; wait < 45 && !soundedInTheHold.load(); ++wait) {
                    soundedInTheHold = playback.Sink->Size() > 0;
                    connection.Pause(100);
                }
            });
            // The blocks and the prebuffer a station gets by default.
            ASSERT_TRUE(playback.Play(server.Url("/low")));
            EXPECT_TRUE(playback.Log.WaitFor(PlayerStatus::Playing, kBoundMs)) << rate;
            playback.Log.Until([&] { return soundedInTheHold.load(); }, kBoundMs);
            playback.Engine->Stop();
        }
        EXPECT_TRUE(soundedInTheHold.load()) << rate;
        EXPECT_EQ(playback.Engine->Format.SampleRate, 22050) << rate;
    }
}

TEST(StreamPlayer, Id3TagNamesTheStationAndANormalCloseIsDrainedNotReconnected) {
    const std::string mp3 = test::ReadFileBytes(kMp3);
    LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
        connection.Send(Head("icy-genre: Loop\r\n") + Id3Tag("Loop Artist", "Station Title") + mp3);
    });
    const std::vector<int16_t> reference = test::DecodeFileSamples(kMp3);
    ASSERT_FALSE(reference.empty());

    PacedPlayback playback;
    ShortBuffers(*playback.Engine);
    ASSERT_TRUE(playback.Play(server.Url("/station")));
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    EXPECT_EQ(playback.Log.LParams.back(), 0);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(playback.Engine->GetStreamState(), StreamState::Opened);

    char16_t name[kStreamTextChars];
    char16_t genre[kStreamTextChars];
    ASSERT_EQ(playback.Engine->GetStreamInfo(name, genre, nullptr), 1);
    EXPECT_EQ(test::NarrowText(name), "Loop Artist - Station Title");
    EXPECT_EQ(test::NarrowText(genre), "Loop");
    EXPECT_EQ(playback.Engine->Format.SampleRate, 44100);
    // The frames behind the detection chunk play exactly as the file does.
    EXPECT_TRUE(test::PlayedWithin(playback.Sink->Samples(), reference, 4 * 2304, 8 * 2304));
}

// A seek flag met while the last of an MPEG stream drains (Finish answers 0) resumes the loop as for a
// file; with nothing more to play it finishes, and the playback still ends with Stopped.
TEST(StreamPlayer, AnMpegStreamWhoseDrainMeetsASeekFlagStillEnds) {
    const std::string mp3 = test::ReadFileBytes(kMp3);
    LoopbackServer server(
        [&](LoopbackConnection& connection, const std::string&) { connection.Send(Head("") + mp3); });
    PacedPlayback playback;
    ShortBuffers(*playback.Engine);
    ASSERT_TRUE(playback.Play(server.Url("/station")));
    ASSERT_TRUE(test::Eventually(
        [&] { return playback.Engine->Stream.EndOfStream() && playback.Engine->Stream.FilledCount() == 0; },
        kBoundMs));
    playback.Engine->SeekRequested.store(1);
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    EXPECT_EQ(playback.Log.LParams.back(), 0);
}

TEST(StreamPlayer, AStallReconnectsAndPlaysOn) {
    const std::string mp3 = test::ReadFileBytes(kMp3);
    int served = 0; // the server runs one connection at a time
    LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
        if (served++ == 0) {
            // Half a second of audio, then silence with the connection held open.
            connection.Send(Head("icy-name: Stall FM\r\n") + mp3.substr(0, 8192));
            connection.ReadUntilClosed(8000);
        } else {
            connection.Send(Head("icy-name: Stall FM\r\n") + mp3);
        }
    });
    PacedPlayback playback;
    ShortBuffers(*playback.Engine);
    ASSERT_TRUE(playback.Play(server.Url("/stall")));
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    EXPECT_EQ(playback.Log.LParams.back(), 0);
    EXPECT_EQ(server.Connections(), 2);
    // Starting, Playing, then Starting again for the reconnection and back to Playing.
    const std::vector<int32_t> expected = {3, 1, 3, 1, 0};
    EXPECT_EQ(playback.Log.Statuses, expected);
    // Most of the second connection's two seconds were played.
    EXPECT_GT(playback.Sink->Size(), 44100u * 4);
}

TEST(StreamPlayer, APluginDecodesAStreamItRecognises) {
    // The test plug-in takes a stream that starts with "RAWS" as raw PCM: after the detection chunk,
    // the bytes are the samples.
    std::string pcm(16000, '\0');
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<char>(i * 7 % 251);
    }
    LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
        connection.Send(Head("icy-name: Raw FM\r\n") + "RAWS" + std::string(4092, '\0') + pcm);
    });
    test::TempFolder plugins;
    std::filesystem::copy_file(std::string(ZEPLO_BINARY_DIR) + "/tests/plugins/raw_streams.so",
                               plugins.Native("raw_streams.so"));
    PacedPlayback playback;
    playback.Engine->LoadPlugins(WidePath(plugins.Native()));
    ShortBuffers(*playback.Engine);
    ASSERT_TRUE(playback.Play(server.Url("/raw")));
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs));
    EXPECT_EQ(playback.Log.LParams.back(), 0);
    EXPECT_EQ(playback.Engine->Format.SampleRate, 8000);
    EXPECT_EQ(playback.Engine->Format.Channels, 1);
    const std::vector<int16_t> played = playback.Sink->Samples();
    ASSERT_EQ(played.size() * 2, pcm.size());
    EXPECT_EQ(std::memcmp(played.data(), pcm.data(), pcm.size()), 0);
}

// Streams that cannot play end with the error status and the reason, bounded in time.
TEST(StreamPlayer, FailuresEndWithTheErrorStatusAndTheirReason) {
    LoopbackServer garbage([](LoopbackConnection& connection, const std::string&) {
        connection.Send(Head("icy-name: Noise FM\r\n") + std::string(200000, 'x'));
    });
    const uint16_t closedPort = test::FreeLoopbackPort();
    struct Case {
        std::string Url;
        StreamContext::StreamFailure Failure;
    };
    const Case cases[] = {
        {garbage.Url("/noise"), StreamContext::StreamFailure::UnknownFormat},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", StreamContext::StreamFailure::Connect},
    };
    for (const Case& c : cases) {
        PacedPlayback playback;
        ShortBuffers(*playback.Engine);
        ASSERT_TRUE(playback.Play(c.Url)) << c.Url;
        ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Stopped, kBoundMs)) << c.Url;
        EXPECT_EQ(playback.Log.LParams.back(), 1) << c.Url;
        EXPECT_EQ(playback.Engine->LastStreamFailure.load(), c.Failure) << c.Url;
        EXPECT_EQ(playback.Sink->Size(), 0u) << c.Url;
    }
}

TEST(StreamPlayer, OpenUrlTakesOnlyHttpAndHttpsAndStopEndsAStreamAtOnce) {
    PacedPlayback playback;
    EXPECT_EQ(playback.Engine->OpenUrl(u"ftp://127.0.0.1/"), 0);
    EXPECT_EQ(playback.Engine->GetStreamState(), StreamState::Closed);
    EXPECT_EQ(playback.Engine->Play(), 0);

    const std::string mp3 = test::ReadFileBytes(kMp3);
    LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
        connection.Send(Head("icy-name: Held FM\r\n") + mp3.substr(0, 16384));
        connection.ReadUntilClosed(10000);
    });
    ShortBuffers(*playback.Engine);
    ASSERT_TRUE(playback.Play(server.Url("/held")));
    EXPECT_EQ(playback.Engine->GetStreamState() >= StreamState::Opened, true);
    ASSERT_TRUE(playback.Log.WaitFor(PlayerStatus::Playing, kBoundMs));
    EXPECT_EQ(playback.Engine->GetStreamState(), StreamState::Receiving);
    uint32_t total = 0;
    uint32_t filled = 0;
    uint32_t streamTotal = 0;
    uint32_t streamFilled = 0;
    playback.Engine->GetBufferStatus(&total, &filled, &streamTotal, &streamFilled);
    EXPECT_EQ(streamTotal, 16u * kStreamBlockBytes);
    playback.Engine->Stop();
    EXPECT_EQ(playback.Engine->GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(playback.Engine->GetStreamState(), StreamState::Opened);
    EXPECT_EQ(playback.Engine->GetStreamBufferFill(), 0u);
    playback.Engine->Close();
    EXPECT_EQ(playback.Engine->GetStreamState(), StreamState::Closed);
}

} // namespace
} // namespace zeplo
