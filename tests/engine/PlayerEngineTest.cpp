#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>

#include "EngineHarness.h"
#include "LibmadReference.h"
#include "platform/files/Path.h"

namespace zeplo::test {
namespace {

std::u16string Wide(const std::string& path) {
    return WidePath(path);
}

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "/engine-" + std::to_string(::getpid()) + "-" + name;
}

// Holds the decoder at its first read until the test has paused: nothing is heard until resumed.
// The control calls run on a thread of their own, so that no thread takes ControlLock while it holds
// DecodeLock.
void PlayPausedFromTheStart(PlayerEngine& engine, StatusLog& log) {
    engine.DecodeLock.Enter();
    const bool paused = std::async(std::launch::async, [&] {
                            if (engine.Play() != 1 || !log.WaitFor(PlayerStatus::Playing)) {
                                return false;
                            }
                            engine.Pause();
                            return true;
                        }).get();
    engine.DecodeLock.Leave();
    ASSERT_TRUE(paused);
}

// The ring then fills while the output stays paused, and the decoder waits for a free buffer.
void PlayIntoPausedFullRing(PlayerEngine& engine, StatusLog& log) {
    PlayPausedFromTheStart(engine, log);
    ASSERT_TRUE(Eventually([&] { return engine.Output.Queued() == engine.Output.RingCount(); }));
}

struct Played {
    std::vector<int16_t> Pcm;
    std::vector<int32_t> Statuses;
    std::vector<int64_t> LParams;
};

Played PlayToEnd(const std::string& path, const OutputConfig* config = nullptr,
                 const EqualizerSettings* equalizer = nullptr) {
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    if (config != nullptr) {
        EXPECT_EQ(engine->SetOutputConfig(*config), 1);
    }
    if (equalizer != nullptr) {
        engine->SetEqualizer(*equalizer);
    }
    EXPECT_EQ(engine->Open(Wide(path)), 1);
    engine->SetNotifyWindow(&log.Queue);
    EXPECT_EQ(engine->Play(), 1);
    EXPECT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    engine.reset();
    return {sink->Samples(), log.Statuses, log.LParams};
}

TEST(PlayerEngine, PlaysTheWholeTrackAsLibmadDecodesItWithOneMessagePerStatus) {
    const Played played = PlayToEnd(Mp3Fixture("cbr128.mp3"));
    EXPECT_EQ(played.Statuses, (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(played.LParams, (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(played.Pcm, DecodeMusicWithLibmad(ReadWholeFile(Mp3Fixture("cbr128.mp3"))));
}

TEST(PlayerEngine, FilesNoModuleAcceptsAreNotOpenedAndCannotBePlayed) {
    const std::string garbage = TempPath("garbage.mp3");
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    ASSERT_TRUE(WriteWholeFile(garbage, bytes));
    const std::string empty = TempPath("empty.mp3");
    ASSERT_TRUE(WriteWholeFile(empty, {}));
    // An ID3 tag passes the probe, but without two frames behind it nothing opens.
    const std::string tagOnly = TempPath("tag-only.mp3");
    ASSERT_TRUE(WriteWholeFile(tagOnly, {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    auto engine = MakeEngine(std::make_shared<MemorySink>());
    for (const std::string& path : {garbage, empty, tagOnly, TempPath("missing.mp3")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(engine->Open(Wide(path)), 0);
        EXPECT_EQ(engine->Play(), 0);
        EXPECT_EQ(engine->Kind, FormatKind::None);
        EXPECT_EQ(engine->GetDuration(), 0u);
    }
    std::remove(garbage.c_str());
    std::remove(empty.c_str());
    std::remove(tagOnly.c_str());
}

TEST(PlayerEngine, ControlOperationsWhileStopped) {
    StatusLog log;
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    engine->SetNotifyWindow(&log.Queue);
    engine->Pause(); // nothing open
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    const uint32_t duration = engine->GetDuration();
    EXPECT_EQ(duration, 2000u); // the music LAME encoded: its delay and padding are not played

    engine->Pause(); // before Play: nothing
    engine->Stop();  // nothing plays: rewinds, posts nothing
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Stopped);

    EXPECT_EQ(engine->Seek(-5), 1);
    EXPECT_EQ(engine->GetPosition(), 0u);
    EXPECT_EQ(engine->Seek(static_cast<int32_t>(duration)), 0);
    EXPECT_EQ(engine->Seek(static_cast<int32_t>(duration) + 1000), 0);
    EXPECT_EQ(engine->Seek(1000), 1);
    EXPECT_EQ(engine->GetPosition(), 1000u);
    engine->Stop();
    EXPECT_EQ(engine->GetPosition(), 0u);

    engine->SetVolume(200);
    EXPECT_EQ(engine->GetVolume(), 0u); // the device is closed

    log.Drain();
    EXPECT_TRUE(log.Statuses.empty());
}

TEST(PlayerEngine, PreampGainFollowsThePreampSlider) {
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    const std::pair<int32_t, int32_t> cases[] = {{31, 256}, {0, 2560}, {62, 25}};
    for (const auto& [preamp, gain] : cases) {
        EqualizerSettings settings;
        settings.Enabled = 1;
        settings.Preamp = preamp;
        engine->SetEqualizer(settings);
        EXPECT_EQ(engine->PreampGain.load(), gain) << preamp;
        EqualizerSettings back;
        engine->GetEqualizer(back);
        EXPECT_EQ(back.Preamp, preamp);
    }
}

double Rms(const std::vector<int16_t>& pcm) {
    double sum = 0;
    for (const int16_t sample : pcm) {
        sum += static_cast<double>(sample) * sample;
    }
    return pcm.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

// The preamp raises every format alike: the MP3 decoder applies it in its subband gains, the engine
// to the PCM of the other formats, never both.
TEST(PlayerEngine, PreampRaisesEveryFormatAlike) {
    const std::string wav = TempPath("preamp.wav");
    const std::string mp3 = TempPath("preamp.mp3");
    const std::string ogg = TempPath("preamp.ogg");
    // A tenth of full scale leaves room for the gain.
    ASSERT_EQ(std::system(("sox -D -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 1000 vol 0.1").c_str()),
              0);
    ASSERT_EQ(std::system(("lame --quiet -b 192 " + wav + " " + mp3).c_str()), 0);
    ASSERT_EQ(std::system(("sox -D " + wav + " -C 6 " + ogg).c_str()), 0);
    EqualizerSettings equalizer;
    equalizer.Enabled = 1;
    equalizer.Preamp = 21; // about +6.5 dB: x2.1
    const double plain = Rms(PlayToEnd(wav).Pcm);
    ASSERT_GT(plain, 1000.0);
    for (const std::string& path : {wav, mp3, ogg}) {
        EXPECT_NEAR(Rms(PlayToEnd(path, nullptr, &equalizer).Pcm) / plain, 2.1, 0.15) << path;
        std::remove(path.c_str());
    }
}

TEST(PlayerEngine, OutputConfigIsRefusedWhilePlayingAndForBadValues) {
    StatusLog log;
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    engine->SetNotifyWindow(&log.Queue);
    OutputConfig config;
    config.PrebufferPercent = 101;
    EXPECT_EQ(engine->SetOutputConfig(config), 0);
    config = {};
    config.BufferMs = 5;
    EXPECT_EQ(engine->SetOutputConfig(config), 0);
    OutputConfig stored;
    engine->GetOutputConfig(stored);
    EXPECT_EQ(stored.BufferMs, 500);

    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    PlayIntoPausedFullRing(*engine, log);
    config = {};
    config.SkipSilence = 1;
    EXPECT_EQ(engine->SetOutputConfig(config), 0);
    engine->GetOutputConfig(stored);
    EXPECT_EQ(stored.SkipSilence, 0);
    EXPECT_EQ(engine->Play(), 1); // resumes from Paused
    EXPECT_EQ(engine->Play(), 0); // already playing
    EXPECT_TRUE(log.WaitFor(PlayerStatus::Stopped));
}

TEST(PlayerEngine, AnOutputThatCannotBeOpenedGivesStartingThenStoppedWithError) {
    StatusLog log;
    auto engine = MakeEngine(std::make_unique<NoDeviceBackend>());
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    engine->SetNotifyWindow(&log.Queue);
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 0}));
    // Told apart from a track that fails: the play list must not move on to the next track.
    EXPECT_EQ(log.LParams, (std::vector<int64_t>{0, kStoppedNoOutput}));

    // A driver that does not exist says so, for the log.
    StatusLog sdlLog;
    auto sdl = MakeEngine(CreateSdlAudioBackend("nosuchdriver"));
    ASSERT_EQ(sdl->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    sdl->SetNotifyWindow(&sdlLog.Queue);
    ASSERT_EQ(sdl->Play(), 1);
    ASSERT_TRUE(sdlLog.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(sdlLog.LParams.back(), kStoppedNoOutput);
    EXPECT_FALSE(sdl->GetOutputError().empty());
}

// A status that no thread plays (a decoder thread that ended without its finish step) is ended by Stop,
// and told; a Stop with nothing playing tells nothing.
TEST(PlayerEngine, StopAlwaysLeavesTheEngineStoppedAndSaysSoOnce) {
    StatusLog log;
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    engine->SetNotifyWindow(&log.Queue);
    engine->Stop();
    engine->PostStatus(PlayerStatus::Playing, 0); // as a thread that ended early left it
    engine->Stop();
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Stopped);
    engine->Stop();
    log.Drain();
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{1, 0}));
}

TEST(PlayerEngine, StopWhileTheDecoderWaitsForAFreeBufferReturns) {
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("cbr128.mp3"))), 1);
    engine->SetNotifyWindow(&log.Queue);
    PlayIntoPausedFullRing(*engine, log);
    auto stopped = std::async(std::launch::async, [&] { engine->Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Stopped);
    EXPECT_EQ(engine->GetPosition(), 0u);
    EXPECT_EQ(sink->Size(), 0u); // paused from the start: nothing was heard
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 1, 2, 0}));
}

TEST(PlayerEngine, StopMeetingTheDecoderStartUpNeverDeadlocks) {
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("mono.mp3"))), 1);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(engine->Play(), 1);
        auto stopped = std::async(std::launch::async, [&] { engine->Stop(); });
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << i;
        EXPECT_EQ(engine->GetStatus(), PlayerStatus::Stopped);
    }
}

TEST(PlayerEngine, PauseWhilePrebufferingKeepsTheOutputPausedUntilResumed) {
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    const std::string path = Mp3Fixture("cbr128.mp3");
    ASSERT_EQ(engine->Open(Wide(path)), 1);
    engine->SetNotifyWindow(&log.Queue);
    PlayIntoPausedFullRing(*engine, log);
    SleepMs(20);
    EXPECT_EQ(sink->Size(), 0u);
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Paused);
    engine->Pause(); // the ring is full: the output restarts at once
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 1, 2, 1, 0}));
    EXPECT_EQ(sink->Samples(), DecodeMusicWithLibmad(ReadWholeFile(path)));
}

// Holding ControlLock keeps the decoder thread from its start-up, so both calls meet it Starting.
TEST(PlayerEngine, APauseWhileStartingHoldsOnceTheTrackHasStarted) {
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    const std::string path = Mp3Fixture("cbr128.mp3");
    ASSERT_EQ(engine->Open(Wide(path)), 1);
    engine->SetNotifyWindow(&log.Queue);
    {
        CountedLockGuard control(engine->ControlLock);
        ASSERT_EQ(engine->Play(), 1);
        ASSERT_EQ(engine->GetStatus(), PlayerStatus::Starting);
        engine->Pause();
    }
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Paused));
    // A buffer queued first: the ring the decoder thread made is then there to be counted.
    ASSERT_TRUE(Eventually([&] {
        return engine->Output.Queued() > 0 && engine->Output.Queued() == engine->Output.RingCount();
    }));
    SleepMs(50);
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Paused);
    EXPECT_EQ(sink->Size(), 0u); // nothing heard while it shows Paused
    EXPECT_EQ(engine->GetPosition(), 0u);
    engine->Pause();
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(sink->Samples(), DecodeMusicWithLibmad(ReadWholeFile(path)));

    // Paused and resumed while still starting: it plays as if never paused.
    log.Statuses.clear();
    const std::vector<int16_t> first = sink->Samples();
    {
        CountedLockGuard control(engine->ControlLock);
        ASSERT_EQ(engine->Play(), 1);
        engine->Pause();
        EXPECT_EQ(engine->Play(), 1);
    }
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 2, 1, 0}));
    const std::vector<int16_t> both = sink->Samples();
    EXPECT_EQ(std::vector<int16_t>(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end()),
              first);
}

// The first frames of a fixture: a track well under the 250 ms prebuffer.
std::string ShortTrack() {
    std::vector<uint8_t> bytes = ReadWholeFile(Mp3Fixture("cbr128.mp3"));
    bytes.resize(3000);
    const std::string path = TempPath("short.mp3");
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
}

TEST(PlayerEngine, ATrackShorterThanThePrebufferStillPlaysCompletely) {
    const std::string path = ShortTrack();
    const std::vector<int16_t> reference = DecodeMusicWithLibmad(ReadWholeFile(path));
    ASSERT_GT(reference.size(), 0u);
    ASSERT_LT(reference.size() / 2, 44100u / 4);
    const Played played = PlayToEnd(path);
    EXPECT_EQ(played.Statuses, (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(played.Pcm, reference);
    std::remove(path.c_str());
}

TEST(PlayerEngine, ASeekDuringTheDrainResumesDecodingInsteadOfEnding) {
    const std::string path = ShortTrack();
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    ASSERT_EQ(engine->Open(Wide(path)), 1);
    engine->SetNotifyWindow(&log.Queue);
    // Paused before the first read: the whole track is decoded and the drain waits on the paused output.
    PlayPausedFromTheStart(*engine, log);
    ASSERT_TRUE(
        Eventually([&] { return engine->Reader.Seek(0, SeekOrigin::Current) == engine->Reader.GetSize(); }));
    SleepMs(20);
    EXPECT_EQ(engine->Seek(0), 1);
    SleepMs(20);
    engine->Pause();
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 1, 2, 1, 0}));
    EXPECT_EQ(sink->Samples(), DecodeMusicWithLibmad(ReadWholeFile(path)));
    std::remove(path.c_str());
}

// Frames whose samples all lie within the silence threshold of the output.
bool SilentFrame(const std::vector<int16_t>& pcm, size_t frame, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c) {
        if (pcm[frame * channels + c] < -16 || pcm[frame * channels + c] > 16) {
            return false;
        }
    }
    return true;
}

TEST(PlayerEngine, SkipSilenceDropsTheLeadingSilenceAndEndsAtTheTrailingSilence) {
    const std::string path = Mp3Fixture("silence.mp3");
    const std::vector<int16_t> reference = DecodeMusicWithLibmad(ReadWholeFile(path));
    const size_t frames = reference.size() / 2;
    size_t first = 0;
    while (first < frames && SilentFrame(reference, first, 2)) {
        ++first;
    }
    size_t end = frames;
    while (end > first && SilentFrame(reference, end - 1, 2)) {
        --end;
    }
    ASSERT_GT(first, 40000u); // about a second of silence on each side
    ASSERT_LT(end, frames - 40000u);

    OutputConfig config;
    config.SkipSilence = 1;
    const Played played = PlayToEnd(path, &config);
    EXPECT_EQ(played.Statuses, (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(played.Pcm, std::vector<int16_t>(reference.begin() + 2 * first, reference.begin() + 2 * end));
}

// Only silence that lasts to the end is skipped: a pause late in a track, and the tone after it, play.
TEST(PlayerEngine, SkipSilenceKeepsAPauseNearTheEndAndTheSoundAfterIt) {
    constexpr uint32_t kRate = 8000;
    std::vector<int16_t> source;
    auto tone = [&source](double seconds, double hz) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(seconds * kRate); ++i) {
            source.push_back(static_cast<int16_t>(8000 * std::cos(2 * M_PI * hz * i / kRate)));
        }
    };
    auto quiet = [&source](double seconds) {
        source.insert(source.end(), static_cast<size_t>(seconds * kRate), 0);
    };
    tone(3, 440);
    quiet(4); // inside the last 10 seconds
    tone(2, 660);
    const size_t heard = source.size();
    quiet(3); // to the end: skipped
    const std::string path = TempPath("late-pause.wav");
    ASSERT_TRUE(WriteWav(path, kRate, 1, source));
    OutputConfig config;
    config.SkipSilence = 1;
    const Played played = PlayToEnd(path, &config);
    EXPECT_EQ(played.Statuses, (std::vector<int32_t>{3, 1, 0}));
    // The tone's last samples near a zero crossing count as silence too; nothing else is missing.
    ASSERT_LE(played.Pcm.size(), heard);
    ASSERT_GE(played.Pcm.size(), heard - 2);
    const auto differ = std::mismatch(played.Pcm.begin(), played.Pcm.end(), source.begin());
    EXPECT_EQ(differ.first, played.Pcm.end()) << "from sample " << (differ.first - played.Pcm.begin());
    std::remove(path.c_str());
}

// The fade-in is what its name says: from the first sample of a track, as after a seek.
TEST(PlayerEngine, FadeInRampsUpFromTheStartOfATrack) {
    const std::string path = TempPath("level.wav");
    ASSERT_TRUE(WriteWav(path, 8000, 1, std::vector<int16_t>(8000, 20000)));
    OutputConfig config;
    config.FadeIn = 1;
    const Played played = PlayToEnd(path, &config);
    ASSERT_EQ(played.Pcm.size(), 8000u);
    EXPECT_EQ(played.Pcm[0], 0);
    EXPECT_LT(played.Pcm[3000], 12000); // halfway through the 750 ms
    EXPECT_GT(played.Pcm[3000], 8000);
    EXPECT_EQ(played.Pcm[6100], 20000); // done after 750 ms
    std::remove(path.c_str());
}

TEST(PlayerEngine, SkippedLeadingSilenceCountsInThePosition) {
    StatusLog log;
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    OutputConfig config;
    config.SkipSilence = 1;
    ASSERT_EQ(engine->SetOutputConfig(config), 1);
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("silence.mp3"))), 1);
    engine->SetNotifyWindow(&log.Queue);
    PlayIntoPausedFullRing(*engine, log);
    const uint32_t position = engine->GetPosition();
    EXPECT_GE(position, 900u);
    EXPECT_LE(position, 1100u);
    engine->Stop();
}

TEST(PlayerEngine, SeekWhilePlayingPlaysOnFromTheNewPosition) {
    const std::string path = Mp3Fixture("cbr128.mp3");
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    auto engine = MakeEngine(sink);
    ASSERT_EQ(engine->Open(Wide(path)), 1);
    engine->SetNotifyWindow(&log.Queue);
    PlayIntoPausedFullRing(*engine, log);
    ASSERT_EQ(engine->Seek(1000), 1);
    EXPECT_EQ(engine->GetPosition(), 1000u);
    engine->Pause();
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.LParams.back(), 0);
    // A second into the track is frame 38; the fresh decoder's first frames lack their bit reservoir and
    // are skipped, so the output is the reference's tail.
    const std::vector<int16_t> reference = DecodeMusicWithLibmad(ReadWholeFile(path));
    const std::vector<int16_t> played = sink->Samples();
    ASSERT_GT(played.size(), 0u);
    ASSERT_LT(played.size(), reference.size() / 2 + 2 * 1152 * 2);
    EXPECT_TRUE(std::equal(played.end() - 1152 * 2 * 20, played.end(), reference.end() - 1152 * 2 * 20));
}

TEST(PlayerEngine, BufferThreadModeKeepsTheDeviceOpenBetweenTracks) {
    StatusLog log;
    auto engine = MakeEngine(CreateSdlAudioBackend("dummy"));
    OutputConfig config;
    config.BufferThread = 1;
    ASSERT_EQ(engine->SetOutputConfig(config), 1);
    ASSERT_EQ(engine->Open(Wide(Mp3Fixture("mpeg25-8000.mp3"))), 1);
    engine->SetNotifyWindow(&log.Queue);
    ASSERT_EQ(engine->Play(), 1);
    ASSERT_TRUE(log.WaitFor(PlayerStatus::Stopped));
    EXPECT_EQ(log.Statuses, (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(log.LParams.back(), 0);
    EXPECT_TRUE(engine->Output.IsOpen());
    engine->SetVolume(100);
    EXPECT_EQ(engine->GetVolume(), 100u);
    engine->ReleaseOutput();
    EXPECT_FALSE(engine->Output.IsOpen());
}

TEST(PlayerEngineStress, RandomControlOperationsDuringPlayback) {
    StatusLog log;
    auto engine = MakeEngine(std::make_shared<MemorySink>());
    engine->SetNotifyWindow(&log.Queue);
    const std::string files[] = {Mp3Fixture("cbr128.mp3"), Mp3Fixture("vbr.mp3"), Mp3Fixture("mono.mp3"),
                                 Mp3Fixture("mpeg25-8000.mp3")};
    std::mt19937 random(12345);
    const uint32_t start = TickCount();
    int operations = 0;
    while (TickCount() - start < 3000) {
        switch (random() % 9) {
        case 0:
            engine->Open(Wide(files[random() % 4]));
            break;
        case 1:
        case 2:
            engine->Play();
            break;
        case 3:
            engine->Pause();
            break;
        case 4:
            engine->Seek(static_cast<int32_t>(random() % 2500) - 200);
            break;
        case 5:
            engine->Stop();
            break;
        case 6:
            engine->SetVolume(random() % 256);
            break;
        case 7: {
            EqualizerSettings eq;
            eq.Enabled = static_cast<int32_t>(random() % 2);
            eq.Preamp = static_cast<int32_t>(random() % 63);
            for (int32_t& band : eq.Bands) {
                band = static_cast<int32_t>(random() % 63);
            }
            engine->SetEqualizer(eq);
            break;
        }
        default: {
            const EffectSettings effect{static_cast<int32_t>(random() % 2),
                                        static_cast<int32_t>(random() % 300),
                                        static_cast<int32_t>(random() % 100)};
            engine->SetEffect(static_cast<int32_t>(random() % 4), effect);
            engine->SetBassBoost(static_cast<int32_t>(random() % 21));
            break;
        }
        }
        engine->GetPosition();
        log.Drain();
        SleepMs(random() % 3);
        ++operations;
    }
    engine->Stop();
    EXPECT_EQ(engine->GetStatus(), PlayerStatus::Stopped);
    EXPECT_GT(operations, 100);
    // Every message announced a change.
    for (size_t i = 1; i < log.Statuses.size(); ++i) {
        EXPECT_NE(log.Statuses[i], log.Statuses[i - 1]) << i;
    }
}

} // namespace
} // namespace zeplo::test
