/*
 * Runs a WaveOutput against substitute devices and checks both what the decoder side is told and
 * which bytes reach the device side. The usual cycle is Configure while closed, Open, then
 * GetFreeBuffer, fill Data and BytesRecorded, and Write; the device later hands the buffer back
 * and the ring reuses it. Playback goes on in other threads, so the tests either pause the output
 * to hold the queue still or poll with WaitUntil before they read a result. In Configure the
 * second argument chooses direct (0) or buffer-thread mode (1), and the third turns on the
 * fade-in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/WaveOutput.h"
#include "platform/audio/AudioBackends.h"
#include "platform/audio/MemorySink.h"
#include "platform/files/TempFolder.h"
#include "platform/thread/Tick.h"

namespace zeplo {
namespace {

// Refuses the first opens as busy (or with another error), then opens the real device behind it.
struct RefusingBackend : AudioBackend {
    RefusingBackend(std::unique_ptr<AudioBackend> device, uint32_t refusalCount, AudioResult refusal)
        : inner(std::move(device)), refusals(refusalCount), answer(refusal) {}
    uint32_t DeviceCount() override { return inner->DeviceCount(); }
    std::unique_ptr<AudioDevice> Open(const PcmFormat& format, AudioDoneProc done,
                                      AudioResult& result) override {
        ++*attempts;
        // The count is raised before this check, so with refusals = 3 the opens 1, 2 and 3 are
        // turned away and the fourth reaches the inner backend.
        if (*attempts <= refusals) {
            result = answer;
            return nullptr;
        }
        return inner->Open(format, done, result);
    }
    std::unique_ptr<AudioBackend> inner;
    uint32_t refusals;
    AudioResult answer;
    // Shared, so that a test can keep a copy and still read the count once the backend has been
    // moved into a WaveOutput.
    std::shared_ptr<uint32_t> attempts = std::make_shared<uint32_t>(0);
};

// Has no devices and fails Open as well, so an output is refused whether it asks for the count
// first or opens straight away.
struct NoDeviceBackend : AudioBackend {
    uint32_t DeviceCount() override { return 0; }
    std::unique_ptr<AudioDevice> Open(const PcmFormat&, AudioDoneProc, AudioResult& result) override {
        result = AudioResult::NoDevice;
        return nullptr;
    }
};

// Polls for at least 5 seconds (1000 sleeps of 5 ms) before giving up. The condition is evaluated
// once more at the end, so a change during the last sleep still counts; it may therefore be called
// again after it was already true.
bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        SleepMs(5);
    }
    return done();
}

// Sets BytesRecorded along with the data, because that is the length Write goes by. The caller
// keeps the samples within the buffer of the open format, for example 8192 of them in 16384 bytes.
void Fill16(WaveHeader* header, const std::vector<int16_t>& samples) {
    std::memcpy(header->Data, samples.data(), samples.size() * 2);
    header->BytesRecorded = static_cast<uint32_t>(samples.size() * 2);
}

// Reads the bytes in the machine's own order, through memcpy so that their alignment does not
// matter. An odd last byte is dropped, since the halved size rounds down.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class WaveOutputTest : public ::testing::Test {
protected:
    // Declared before output_, whose backend is built from it; members are initialised in this
    // order and destroyed in the reverse one.
    std::shared_ptr<test::MemorySink> sink_ = std::make_shared<test::MemorySink>();
    WaveOutput output_{CreateFileAudioBackend(sink_)};
};

TEST_F(WaveOutputTest, RingSizeFollowsTheFormat) {
    struct Case {
        uint32_t channels, rate, bits, bufferMs;
        uint32_t bufferBytes, ringCount;
    };
    // The ring is the duration in bytes divided by the buffer size, rounded up: 88200 / 16384 =
    // 5.4 gives 6, and 4000 / 1024 = 3.9 gives 4. At 48000 Hz, 10 ms are 1920 bytes and would fit
    // one buffer, so there the minimum decides.
    const Case cases[] = {
        {2, 44100, 16, 500, 16384, 6},     // 88200 bytes of 500 ms in buffers of 16384
        {1, 8000, 8, 500, 1024, 4},        //
        {1, 22050, 16, 500, 4096, 6},      //
        {2, 48000, 16, 10, 16384, 2},      // never fewer than two
        {2, 44100, 16, 60000, 16384, 646}, // a minute: the product no longer fits 32 bits
    };
    for (const Case& c : cases) {
        WaveOutput output(CreateFileAudioBackend(sink_));
        ASSERT_EQ(output.Configure(c.bufferMs, 0, 0), 1);
        ASSERT_EQ(output.Open(c.channels, c.rate, c.bits), 1);
        EXPECT_EQ(output.BufferBytes(), c.bufferBytes) << c.rate << "/" << c.channels << "/" << c.bits;
        EXPECT_EQ(output.RingCount(), c.ringCount) << c.rate << "/" << c.channels << "/" << c.bits;
        // queued starts at 1, so the 0 expected below must have been written by the call.
        uint32_t total = 0, queued = 1;
        output.GetBufferStatus(&total, &queued);
        EXPECT_EQ(total, c.bufferBytes * c.ringCount);
        EXPECT_EQ(queued, 0u);
    }
}

TEST_F(WaveOutputTest, ConfigureVolumeAndReopenRules) {
    uint32_t total = 1, queued = 1;
    output_.GetBufferStatus(&total, &queued);
    EXPECT_EQ(total + queued, 0u);
    // 5 ms are refused while the 10 ms of the ring size test are accepted, so the lower limit lies
    // between them.
    EXPECT_EQ(output_.Configure(5, 0, 0), 0);
    // A volume set while closed is kept and shows once the output is open. The word holds the byte
    // in both halves: 200 * 257 = 51400 = 0xC8C8, so that 255 would reach the full 65535.
    output_.SetVolume(200);
    EXPECT_EQ(output_.GetVolume(), 0u) << "closed";
    EXPECT_EQ(output_.VolumeWord(), 200u * 257);

    ASSERT_EQ(output_.Open(2, 44100, 16), 1);
    EXPECT_EQ(output_.GetVolume(), 200u);
    EXPECT_EQ(output_.Configure(1000, 0, 0), 0) << "refused while open";
    EXPECT_EQ(output_.Open(2, 44100, 16), 1);
    EXPECT_EQ(sink_->Begins(), 1) << "the same format keeps the device";
    EXPECT_EQ(output_.Open(1, 44100, 16), 1);
    EXPECT_EQ(sink_->Begins(), 2);
    // A failed Open does not fall back to the device that was open before. After these two the
    // output is closed, which is also why the last Configure is accepted again.
    EXPECT_EQ(output_.Open(3, 44100, 16), 0);
    EXPECT_EQ(output_.Open(2, 0xFFFFFFFF, 16), 0);
    EXPECT_FALSE(output_.IsOpen());
    EXPECT_EQ(output_.GetFreeBuffer(), nullptr) << "a closed output hands out nothing and does not block";
    EXPECT_EQ(output_.Configure(1000, 0, 0), 1);
}

TEST_F(WaveOutputTest, PausedOutputQueuesThenPlaysExactBytesAndCountsPosition) {
    ASSERT_EQ(output_.Open(2, 44100, 16), 1);
    // Paused before the first Write, so the counts below are exact and do not race with the
    // device.
    output_.SetPaused(1);
    std::vector<int16_t> played;
    for (int i = 0; i < 3; ++i) {
        WaveHeader* header = output_.GetFreeBuffer();
        std::vector<int16_t> samples(4096 * 2);
        for (size_t s = 0; s < samples.size(); ++s) {
            // Gives each of the three buffers a ramp of its own, so a swapped or repeated buffer
            // shows. The largest value, 20000 + 8191 = 28191, still fits 16 bits.
            samples[s] = static_cast<int16_t>(i * 10000 + s);
        }
        Fill16(header, samples);
        output_.Write(header);
        played.insert(played.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(output_.Queued(), 3u);
    // A frame holds one sample per channel: 8192 stereo samples are 4096 frames, or 16384 bytes,
    // which is one full buffer.
    EXPECT_EQ(output_.GetQueuedFrames(), 3u * 4096);
    EXPECT_EQ(output_.GetPosition(), 0u);
    EXPECT_EQ(output_.IsDrained(), 0);
    EXPECT_TRUE(sink_->Pcm().empty());

    output_.SetPaused(0);
    ASSERT_TRUE(WaitUntil([&] { return output_.IsDrained() != 0; }));
    EXPECT_EQ(output_.GetPosition(), 3u * 4096);
    EXPECT_EQ(Samples16(sink_->Pcm()), played);
    // Waited for separately: the test does not assume that the last buffer is back in the ring at
    // the moment the output counts as drained.
    ASSERT_TRUE(WaitUntil([&] { return output_.Queued() == 0; }));
}

// A Write without bytes queues nothing and does not move the ring on, so a decoder that got no
// data can ask again without losing a buffer.
TEST_F(WaveOutputTest, EmptyWriteReturnsTheSameBuffer) {
    ASSERT_EQ(output_.Open(1, 8000, 8), 1);
    WaveHeader* first = output_.GetFreeBuffer();
    first->BytesRecorded = 0;
    output_.Write(first);
    EXPECT_EQ(output_.GetFreeBuffer(), first);
    EXPECT_EQ(output_.Queued(), 0u);
}

TEST_F(WaveOutputTest, ResetEmptiesTheRingAndWakesAWaitingDecoder) {
    ASSERT_EQ(output_.Open(1, 8000, 8), 1);
    output_.SetPaused(1);
    // Takes up the whole ring while nothing plays. One more GetFreeBuffer on this thread would
    // block with nobody left to wake it, so the next call gets a thread of its own.
    for (uint32_t i = 0; i < output_.RingCount(); ++i) {
        WaveHeader* header = output_.GetFreeBuffer();
        std::memset(header->Data, 200, 1024);
        header->BytesRecorded = 1024;
        output_.Write(header);
    }
    EXPECT_EQ(output_.Queued(), output_.RingCount());

    std::atomic<WaveHeader*> got{nullptr};
    std::thread decoder([&] { got = output_.GetFreeBuffer(); });
    // Gives the thread time to reach its wait. A slower start cannot fail the test: got is then
    // still null here, and the call finds a free buffer after the reset.
    SleepMs(50);
    EXPECT_EQ(got.load(), nullptr) << "the ring is full";
    output_.Reset();
    decoder.join();
    EXPECT_NE(got.load(), nullptr);
    EXPECT_EQ(output_.Queued(), 0u);
    EXPECT_EQ(output_.GetQueuedFrames(), 0u);
    EXPECT_EQ(output_.GetPosition(), 0u);

    // A buffer taken before a reset is not played; the ring starts again at its first buffer.
    WaveHeader* first = output_.GetFreeBuffer();
    first->BytesRecorded = 1024;
    output_.Write(first);
    // The output is still paused, so the first buffer stays queued and the ring has to hand out
    // another one.
    WaveHeader* stale = output_.GetFreeBuffer();
    ASSERT_NE(stale, first);
    output_.Reset();
    WaveHeader* fresh = output_.GetFreeBuffer();
    EXPECT_EQ(fresh, first);
    stale->BytesRecorded = 1024;
    // After the reset the ring stands at its first buffer again, and a Write of any other is
    // ignored. Were it accepted, sound from before the reset would play ahead of the new data.
    output_.Write(stale);
    EXPECT_EQ(output_.Queued(), 0u);
    std::memset(fresh->Data, 77, 1024);
    fresh->BytesRecorded = 1024;
    output_.Write(fresh);
    EXPECT_EQ(output_.Queued(), 1u);
    output_.SetPaused(0); // a reset leaves the device paused
    ASSERT_TRUE(WaitUntil([&] { return output_.IsDrained() != 0; }));
    EXPECT_EQ(sink_->Pcm(), std::vector<uint8_t>(1024, 77)) << "only what was written after the reset";
}

TEST_F(WaveOutputTest, FadeInRampsAfterOpenAndReset) {
    ASSERT_EQ(output_.Configure(500, 0, 1), 1);
    ASSERT_EQ(output_.Open(1, 8000, 16), 1); // 6000 frames, step 65536 / 6000 + 1 = 11
    WaveHeader* header = output_.GetFreeBuffer();
    Fill16(header, std::vector<int16_t>(1024, 20000));
    output_.Write(header);
    // Write applies the fade in place, so the scaled samples can be read back from the header.
    // Frame n has the gain 11 * n out of 65536: frame 0 is silent, and frame 500 gives 20000 *
    // 5500 >> 16 = 1678.
    const std::vector<int16_t> faded = Samples16({header->Data, header->Data + 2048});
    for (int frame : {0, 1, 500, 1023}) {
        EXPECT_EQ(faded[frame], (20000 * (11 * frame)) >> 16) << frame;
    }

    output_.Reset();
    header = output_.GetFreeBuffer();
    Fill16(header, std::vector<int16_t>(1024, -20000));
    output_.Write(header);
    // The reset starts the fade over; otherwise this sample would be frame 1024 + 500 and louder.
    // The shift rounds down for negative values too, so the result is -1679 and not -1678.
    EXPECT_EQ(Samples16({header->Data, header->Data + 2048})[500], (-20000 * (11 * 500)) >> 16);

    // 8-bit samples are scaled around their centre 128.
    ASSERT_EQ(output_.Open(1, 8000, 8), 1);
    header = output_.GetFreeBuffer();
    std::memset(header->Data, 228, 1024);
    header->BytesRecorded = 1024;
    output_.Write(header);
    // Frame 0 lands on the centre, which is silence; scaling the raw byte would give 0, the lowest
    // possible value. At frame 1000 the distance of 100 becomes 100 * 11000 >> 16 = 16, so the
    // byte is 144.
    EXPECT_EQ(header->Data[0], 128);
    EXPECT_EQ(header->Data[1000], 128 + ((100 * 11 * 1000) >> 16));
}

TEST_F(WaveOutputTest, FadeEndsWhenTheGainReachesUnity) {
    ASSERT_EQ(output_.Configure(500, 0, 1), 1);
    ASSERT_EQ(output_.Open(1, 8000, 16), 1);
    // 6000 frames at a step of 11 reach 65536 after 5958 frames; later frames are untouched.
    for (int i = 0; i < 6; ++i) {
        // Six buffers pass through a ring of four, so the later ones are free only because the
        // device has handed earlier ones back. The fade position has to carry on from one buffer
        // to the next.
        WaveHeader* header = output_.GetFreeBuffer();
        Fill16(header, std::vector<int16_t>(1024, 30000));
        output_.Write(header);
        const std::vector<int16_t> samples = Samples16({header->Data, header->Data + 2048});
        if (i == 5) {
            // The sixth buffer starts at frame 5 * 1024 = 5120. Frame 5957 has the gain 5957 * 11
            // = 65527, just under unity, and yields 29995; frame 5958 would have 65538, so the
            // fade is over there.
            EXPECT_LT(samples[5957 - 5120], 30000);
            EXPECT_EQ(samples[5958 - 5120], 30000);
            EXPECT_EQ(samples[1023], 30000);
        }
    }
}

TEST_F(WaveOutputTest, LevelMeterMeasuresFinishedBuffers) {
    struct Case {
        uint32_t channels, bits;
        std::vector<uint8_t> data;
        int32_t left, right;
    };
    auto pcm16 = [](std::vector<int16_t> samples) {
        std::vector<uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return bytes;
    };
    // Peaks are percentages rounded down: 3276 * 100 / 32767 gives 9, and the byte 192 is 64 above
    // the centre, so 64 * 100 / 127 gives 50. Stereo samples alternate left and right; a mono peak
    // is reported on both sides.
    const Case cases[] = {
        {1, 16, pcm16({100, 32767, -5}), 100, 100},
        {1, 16, pcm16({-32768, -1, -20000}), 0, 0}, // negative excursions do not count
        {2, 16, pcm16({16384, -32768, 0, 3276}), 50, 9},
        {2, 8, {255, 128, 128, 192}, 100, 50},
        {1, 8, {0, 10, 128}, 0, 0},
    };
    for (const Case& c : cases) {
        output_.SetLevelMeter(1);
        ASSERT_EQ(output_.Open(c.channels, 22050, c.bits), 1);
        // Two neighbouring cases can share a format, and Open then keeps the device as it is. The
        // reset gives each case an empty ring all the same.
        output_.Reset();
        output_.SetPaused(0);
        WaveHeader* header = output_.GetFreeBuffer();
        std::memcpy(header->Data, c.data.data(), c.data.size());
        header->BytesRecorded = static_cast<uint32_t>(c.data.size());
        output_.Write(header);
        // The meter takes its reading from buffers the device has finished, so the peaks are valid
        // for this case once nothing is queued.
        ASSERT_TRUE(WaitUntil([&] { return output_.Queued() == 0; }));
        EXPECT_EQ(output_.PeakLeft(), c.left) << c.channels << "/" << c.bits << " " << c.data[0];
        EXPECT_EQ(output_.PeakRight(), c.right) << c.channels << "/" << c.bits << " " << c.data[0];
    }
}

TEST_F(WaveOutputTest, CountSilenceFromEitherEnd) {
    ASSERT_EQ(output_.Open(2, 44100, 16), 1);
    const std::vector<int16_t> stereo = {16, -17, 0, 0, -16, 16, 5, 200, 0, 0, 3, -3};
    const auto* data = reinterpret_cast<const uint8_t*>(stereo.data());
    // The result is in bytes, and a frame is silent when both its samples lie from -16 to 16. The
    // first argument is 1 to count from the start and 0 to count from the end.
    EXPECT_EQ(output_.CountSilence(1, {data, 24}), 0u) << "(16, -17) is not silent";
    EXPECT_EQ(output_.CountSilence(1, {data + 4, 20}), 8u);
    EXPECT_EQ(output_.CountSilence(0, {data, 24}), 8u);
    // 22 bytes are five frames and a half. The half is left out, so the count starts at the pair
    // (0, 0), 4 bytes, and stops at (5, 200).
    EXPECT_EQ(output_.CountSilence(0, {data, 22}), 4u) << "only whole frames count";
    EXPECT_EQ(output_.CountSilence(1, {data + 4, 8}), 8u) << "all silent";

    ASSERT_EQ(output_.Open(1, 8000, 8), 1);
    // 8-bit data has no tolerance: 127 and 129 both end a silent run, and 128 alone counts as
    // silence.
    const uint8_t bytes[] = {128, 128, 127, 128, 129, 128};
    EXPECT_EQ(output_.CountSilence(1, {bytes, 6}), 2u);
    EXPECT_EQ(output_.CountSilence(0, {bytes, 6}), 1u);
}

TEST_F(WaveOutputTest, ApplyGainSaturates) {
    ASSERT_EQ(output_.Open(2, 44100, 16), 1);
    std::vector<int16_t> samples = {20000, -20000, 100, -101, 32767};
    // A gain of 256 is unity, so 512 doubles and 25 is a little under a tenth. Doubled values are
    // clipped to the 16-bit range instead of wrapping. Fractions round down: 200 * 25 / 256 = 19.5
    // gives 19, and -202 * 25 / 256 = -19.7 gives -20. Ten bytes are no whole number of stereo
    // frames, yet the fifth sample is scaled too.
    output_.ApplyGain({reinterpret_cast<uint8_t*>(samples.data()), 10}, 512);
    EXPECT_EQ(samples, (std::vector<int16_t>{32767, -32768, 200, -202, 32767}));
    output_.ApplyGain({reinterpret_cast<uint8_t*>(samples.data()), 10}, 25);
    EXPECT_EQ(samples, (std::vector<int16_t>{3199, -3200, 19, -20, 3199}));
    std::vector<int16_t> unity = {-32768, 7};
    output_.ApplyGain({reinterpret_cast<uint8_t*>(unity.data()), 4}, 256);
    EXPECT_EQ(unity, (std::vector<int16_t>{-32768, 7}));

    ASSERT_EQ(output_.Open(1, 8000, 8), 1);
    uint8_t bytes[] = {0, 255, 160, 96, 128};
    // Ten times the distance from 128, clipped to 0 and 255: 160 is 32 above the centre and would
    // become 448, while 128 itself does not move.
    output_.ApplyGain({bytes, 5}, 2560);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{0, 255, 255, 0, 128}));
    // Half the distance from 128: 255 is 127 above, 63.5 rounds down to 63, and the result is 191.
    uint8_t halved[] = {0, 255, 160};
    output_.ApplyGain({halved, 3}, 128);
    EXPECT_EQ(std::vector<uint8_t>(halved, halved + 3), (std::vector<uint8_t>{64, 191, 144}));
}

TEST(WaveOutputOpenTest, RetriesABusyDeviceTenTimes) {
    struct Case {
        uint32_t refusals;
        AudioResult answer;
        int32_t opened;
        uint32_t attempts;
    };
    // Ten attempts are the limit, the first one included: nine refusals still leave the tenth to
    // succeed, and a tenth refusal ends the Open.
    const Case cases[] = {
        {3, AudioResult::Allocated, 1, 4},
        {9, AudioResult::Allocated, 1, 10},
        {10, AudioResult::Allocated, 0, 10},
        {1, AudioResult::Error, 0, 1}, // only busy is worth waiting for
    };
    for (const Case& c : cases) {
        auto backend = std::make_unique<RefusingBackend>(
            CreateFileAudioBackend(std::make_shared<test::MemorySink>()), c.refusals, c.answer);
        auto attempts = backend->attempts;
        WaveOutput output(std::move(backend));
        EXPECT_EQ(output.Open(2, 44100, 16), c.opened) << c.refusals;
        EXPECT_EQ(*attempts, c.attempts) << c.refusals;
        EXPECT_EQ(output.IsOpen(), c.opened == 1);
        EXPECT_EQ(output.Format().Channels, c.opened == 1 ? 2 : 0);
    }
    WaveOutput none(std::make_unique<NoDeviceBackend>());
    EXPECT_EQ(none.Open(2, 44100, 16), 0);
}

// Where the played bytes end when the data is 8-bit silence (0x80) and then exactly them; else 0.
size_t PlayedAfterSilence(const std::vector<uint8_t>& disk, const std::vector<uint8_t>& played) {
    size_t first = 0;
    while (first < disk.size() && disk[first] == 0x80) {
        ++first;
    }
    if (disk.size() < first + played.size() ||
        !std::equal(played.begin(), played.end(), disk.begin() + static_cast<std::ptrdiff_t>(first))) {
        return 0;
    }
    return first + played.size();
}

// Buffer-thread mode over SDL's disk driver: the feeding thread keeps the device busy with silence
// and copies the ring into it.
class WaveOutputFeedTest : public ::testing::Test {
protected:
    // Set before a test opens its output, so that SDL's disk driver finds them at that time. They
    // point its output to this test's own folder and shorten its pause between writes.
    void SetUp() override {
        ::setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "2", 1);
    }

    std::vector<uint8_t> DiskBytes() const {
        std::ifstream in(dir_ / "out.raw", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempFolder temp_;
    // Must stay below temp_, from which it is initialised.
    const std::filesystem::path dir_ = temp_.Native();
};

TEST_F(WaveOutputFeedTest, FeedsTheRingThroughSilenceAndStaysOpenAfterFinish) {
    std::vector<uint8_t> played;
    {
        WaveOutput output(CreateSdlAudioBackend("disk"));
        ASSERT_EQ(output.Configure(500, 1, 0), 1);
        ASSERT_EQ(output.Open(1, 8000, 8), 1);
        output.SetPaused(1);
        for (int i = 0; i < 3; ++i) {
            WaveHeader* header = output.GetFreeBuffer();
            for (uint32_t b = 0; b < 1000; ++b) {
                // The values run from 1 to 250 and the first byte is 1, so the sound can be told
                // from the silence in front of it. The shift by i * 7 makes the three buffers
                // differ.
                header->Data[b] = static_cast<uint8_t>(1 + (b + i * 7) % 250);
                played.push_back(header->Data[b]);
            }
            header->BytesRecorded = 1000;
            output.Write(header);
        }
        // Time enough for the feeding thread to send silence, which must count neither as position
        // nor as taken from the ring.
        SleepMs(30);
        EXPECT_EQ(output.GetPosition(), 0u) << "paused: the ring waits";
        EXPECT_EQ(output.GetQueuedFrames(), 3000u);
        output.SetPaused(0);
        ASSERT_TRUE(WaitUntil([&] { return output.IsDrained() != 0; }));
        EXPECT_EQ(output.GetPosition(), 3000u);
        EXPECT_EQ(output.Queued(), 0u);

        output.Finish();
        EXPECT_TRUE(output.IsOpen()) << "the device stays open between tracks";
        EXPECT_EQ(output.GetPosition(), 0u);
        // Polls the file while the output is still alive, since the bytes may arrive there later
        // than the output reports them played.
        ASSERT_TRUE(WaitUntil([&] { return PlayedAfterSilence(DiskBytes(), played) != 0; }));
    }
    // Read again after the output is destroyed, when the file has its final length. Whatever
    // follows the sound has to be silence, with no buffer played twice.
    const std::vector<uint8_t> disk = DiskBytes();
    const size_t end = PlayedAfterSilence(disk, played);
    ASSERT_NE(end, 0u);
    for (size_t i = end; i < disk.size(); ++i) {
        ASSERT_EQ(disk[i], 0x80) << "8-bit silence is 0x80, at " << i;
    }
}

// The device hands the feeding thread's buffers back from a thread of its own while the feeding thread
// takes them: however the two interleave, every ring buffer reaches the device once, whole and in order.
// Buffer-thread mode (1) and direct mode (0): in direct mode the device hands buffers back on its own
// thread while the decoder refills the ring, so a buffer handed out before the device let go of it
// would be overwritten under the device's hands.
class WaveOutputHandBackTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(WaveOutputHandBackTest, EveryRingBufferReachesTheDeviceOnceAndInOrder) {
    // Unpaced, the feeding thread asks again at once, for silence too: only the sound is kept.
    struct SoundSink : AudioSink {
        std::vector<int16_t> sound; // written by the device's thread alone until it is closed
        bool Begin(const PcmFormat&) override { return true; }
        bool Write(std::span<const uint8_t> bytes) override {
            for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
                int16_t sample;
                std::memcpy(&sample, bytes.data() + at, 2);
                // Zero is 16-bit silence and the test never writes it as sound, so dropping zeros
                // keeps exactly the written samples.
                if (sample != 0) {
                    sound.push_back(sample);
                }
            }
            return true;
        }
        void End() override {}
    };
    auto sink = std::make_shared<SoundSink>();
    WaveOutput output(CreateFileAudioBackend(sink));
    // 100 ms are 17640 bytes, little more than one buffer of 16384. The ring is therefore tiny,
    // and the 600 writes reuse its buffers again and again.
    ASSERT_EQ(output.Configure(100, GetParam(), 0), 1);
    ASSERT_EQ(output.Open(2, 44100, 16), 1);
    std::vector<int16_t> written;
    int16_t next = 1;
    for (int i = 0; i < 600; ++i) {
        WaveHeader* header = output.GetFreeBuffer();
        ASSERT_NE(header, nullptr);
        std::vector<int16_t> samples(output.BufferBytes() / 2);
        for (int16_t& sample : samples) {
            sample = next;
            // Counts from 1 to 32767 and starts over at 1, leaving out 0. The period shares no
            // factor with the 8192 samples of a buffer, so all 600 buffers differ and a lost,
            // repeated or swapped one is noticed.
            next = next == 32767 ? 1 : static_cast<int16_t>(next + 1);
        }
        Fill16(header, samples);
        output.Write(header);
        written.insert(written.end(), samples.begin(), samples.end());
    }
    ASSERT_TRUE(WaitUntil([&] { return output.IsDrained() != 0; }))
        << output.GetPosition() << " of " << output.FramesWritten() << " frames played";
    // Closing ends the device's use of the sink. The sound vector has no lock, so it may be read
    // only after this.
    output.Close();
    ASSERT_EQ(sink->sound.size(), written.size());
    EXPECT_TRUE(sink->sound == written);
}

INSTANTIATE_TEST_SUITE_P(Modes, WaveOutputHandBackTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int32_t>& mode) {
                             return mode.param != 0 ? std::string("BufferThread") : std::string("Direct");
                         });

// A device that keeps no time and hands its buffers back when the test says, as a device may that
// took a part of the ring early and then sleeps again for a whole ring.
struct HandBackOnCallBackend : AudioBackend {
    struct Device : AudioDevice {
        AudioDoneProc done = nullptr;
        std::vector<WaveHeader*> queue;
        AudioResult Prepare(WaveHeader* header) override {
            header->Flags |= kWaveHeaderPrepared;
            return AudioResult::Ok;
        }
        AudioResult Unprepare(WaveHeader* header) override {
            header->Flags &= ~kWaveHeaderPrepared;
            return AudioResult::Ok;
        }
        // Holds the buffer and reports nothing, so from the output's view it stays in use until
        // HandBack.
        AudioResult Write(WaveHeader* header) override {
            queue.push_back(header);
            return AudioResult::Ok;
        }
        AudioResult Pause() override { return AudioResult::Ok; }
        AudioResult Restart() override { return AudioResult::Ok; }
        // Returns the buffers still held, so the output does not wait for any of them after a
        // reset.
        AudioResult Reset() override {
            HandBack(queue.size());
            return AudioResult::Ok;
        }
        AudioResult GetPosition(uint64_t& frames) override {
            frames = 0;
            return AudioResult::Ok;
        }
        AudioResult SetVolume(uint32_t) override { return AudioResult::Ok; }
        AudioResult GetVolume(uint32_t& volume) override {
            volume = 0xFFFF;
            return AudioResult::Ok;
        }
        bool Paced() const override { return false; }
        // Reports the oldest buffers first, in the order they were written. The count must not
        // exceed the length of the queue.
        void HandBack(size_t count) {
            for (size_t i = 0; i < count; ++i) {
                done(queue[i]);
            }
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
        }
    };
    uint32_t DeviceCount() override { return 1; }
    std::unique_ptr<AudioDevice> Open(const PcmFormat&, AudioDoneProc done, AudioResult& result) override {
        auto device = std::make_unique<Device>();
        device->done = done;
        opened = device.get();
        result = AudioResult::Ok;
        return device;
    }
    // Points into the device that the output owns, so it is good only while that device stays
    // open.
    Device* opened = nullptr;
};

// The notices wake a decoder only at their mark (all of the ring free, for a device that keeps no
// time); buffers that came back before it are free all the same, and a decoder that waited for the
// mark would wait for ever on a device that hands back only a part and then sleeps for a whole ring.
TEST(WaveOutputUnpacedTest, TheDecoderTakesTheBuffersOfAPartHandedBack) {
    auto backend = std::make_unique<HandBackOnCallBackend>();
    // The output takes over the backend, but the object itself does not move, so this reference
    // stays valid as long as the output lives.
    HandBackOnCallBackend& device = *backend;
    WaveOutput output(std::move(backend));
    ASSERT_EQ(output.Configure(500, 0, 0), 1);
    ASSERT_EQ(output.Open(1, 8000, 16), 1);
    ASSERT_EQ(output.RingCount(), 4u);
    for (int i = 0; i < 4; ++i) {
        WaveHeader* header = output.GetFreeBuffer();
        // One frame is enough: what matters here is which buffers are free, not how much they
        // hold.
        header->BytesRecorded = 2;
        output.Write(header);
    }
    device.opened->HandBack(3);

    std::atomic<WaveHeader*> got{nullptr};
    std::thread decoder([&] { got = output.GetFreeBuffer(); });
    // The result is kept and checked last, so that even a decoder that never gets a buffer is
    // woken by Close and joined, and the test fails instead of hanging.
    const bool found = WaitUntil([&] { return got.load() != nullptr; });
    output.Close(); // wakes a decoder left waiting
    decoder.join();
    EXPECT_TRUE(found) << "three buffers of four are free";
}

// A decoder thread feeding the output while the window thread resets, pauses, reads the position and
// sets the volume at random; runs clean under ThreadSanitizer and ends without a hang.
void StressControlAgainstDecoder(WaveOutput& output, uint32_t channels, uint32_t rate) {
    ASSERT_EQ(output.Open(channels, rate, 16), 1);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> written{0};
    std::thread decoder([&] {
        while (!stop.load()) {
            WaveHeader* header = output.GetFreeBuffer();
            // A null buffer means the output was closed. stop is read again because the wait may
            // have ended through the final reset, after which nothing more should be written.
            if (header == nullptr || stop.load()) {
                return;
            }
            std::memset(header->Data, 0x11, output.BufferBytes() / 2);
            header->BytesRecorded = output.BufferBytes() / 2;
            output.Write(header);
            written += 1;
        }
    });
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        // A fixed seed repeats the same sequence of calls in each run, though not the same timing.
        // The choice uses the upper bits because the low bits of such a generator repeat after a
        // few steps.
        seed = seed * 1103515245 + 12345;
        switch ((seed >> 16) % 5) {
        case 0:
            output.Reset();
            break;
        case 1:
            output.SetPaused(1);
            break;
        case 2:
            output.SetPaused(0);
            break;
        case 3:
            EXPECT_LE(output.Queued(), output.RingCount());
            output.GetQueuedFrames();
            break;
        default:
            output.SetVolume(seed & 0xFF);
            break;
        }
        SleepMs(1);
    }
    // stop comes before the reset: a decoder woken first could fill the ring again and, with the
    // output paused, wait once more with nobody to wake it.
    stop = true;
    output.Reset(); // wakes the decoder if it waits for a buffer
    decoder.join();
    EXPECT_GT(written.load(), 0u);
    output.Close();
    EXPECT_EQ(output.Queued(), 0u);
}

TEST(WaveOutputStressTest, ControlCallsDuringDirectPlaybackStayConsistent) {
    // Unpaced: the sink only counts, or it would hold all the audio decoded meanwhile.
    struct CountingSink : AudioSink {
        // Atomic, because Write may run on the device's thread while the test's thread owns the
        // sink.
        std::atomic<uint64_t> bytes{0};
        bool Begin(const PcmFormat&) override { return true; }
        bool Write(std::span<const uint8_t> written) override {
            bytes += written.size();
            return true;
        }
        void End() override {}
    };
    auto sink = std::make_shared<CountingSink>();
    WaveOutput output(CreateFileAudioBackend(sink));
    StressControlAgainstDecoder(output, 2, 44100);
    EXPECT_GT(sink->bytes.load(), 0u);
}

// The buffer thread is a third party here beside the decoder and the controlling thread, and the
// fade is on, so each reset also restarts the ramp.
TEST_F(WaveOutputFeedTest, ControlCallsDuringBufferThreadPlaybackStayConsistent) {
    WaveOutput output(CreateSdlAudioBackend("disk"));
    ASSERT_EQ(output.Configure(100, 1, 1), 1);
    StressControlAgainstDecoder(output, 1, 22050);
}

TEST_F(WaveOutputFeedTest, ControlCallsDuringSdlDirectPlaybackStayConsistent) {
    WaveOutput output(CreateSdlAudioBackend("disk"));
    ASSERT_EQ(output.Configure(100, 0, 1), 1);
    // Adds the level meter, so finished buffers are measured while the other threads go on writing
    // and resetting.
    output.SetLevelMeter(1);
    StressControlAgainstDecoder(output, 2, 48000);
}

} // namespace
} // namespace zeplo
