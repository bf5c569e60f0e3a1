/*
 * Feeds small synthetic signals (impulses, constants, sines) through the echo, stereo widening,
 * bass boost and flanger processors, the preamp and the equalizer holder, and compares the result
 * with numbers worked out by hand. The effects change the caller's buffer in place, so a test
 * builds a vector, passes a byte view of it and then reads the same vector back. Samples are
 * signed 16-bit or unsigned 8-bit centred on 128, with channels interleaved. An effect generally
 * needs its format (Prepare or Design) and its settings before it alters anything, and it carries
 * state from one Process call to the next, which the piecewise, reset and release checks rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/BassBoost.h"
#include "audio/Echo.h"
#include "audio/Flanger.h"
#include "audio/Preamp.h"
#include "audio/StereoWidening.h"
#include "audio/WaveOutput.h"
#include "formats/EqualizerHolder.h"
#include "formats/Mp3Decoder.h"
#include "platform/audio/AudioBackends.h"

namespace zeplo {
namespace {

// The pointer aliases the vector's own storage, so what an effect writes shows up in the samples.
// It stays valid only until the vector reallocates or is destroyed.
uint8_t* Bytes(std::vector<int16_t>& samples) {
    return reinterpret_cast<uint8_t*>(samples.data());
}
uint32_t ByteCount(const std::vector<int16_t>& samples) {
    return static_cast<uint32_t>(samples.size() * 2);
}

// Runs 16-bit samples through a processor in uneven pieces, as the decoder's buffers would come.
template <typename Process> void InPieces(std::vector<int16_t>& samples, Process process) {
    size_t at = 0;
    // Pieces grow as 250, 500, 750 and so on, counted in samples. All full pieces are even, so a
    // stereo frame is not split between two calls. An effect that kept its delay position or
    // filter history per call instead of across calls would give different output here.
    for (size_t piece = 250; at < samples.size(); piece += 250) {
        // The last piece is cut to what is left: 4000 samples go out as 250, 500, 750, 1000, 1250
        // and then 250.
        const size_t count = std::min(piece, samples.size() - at);
        process(reinterpret_cast<uint8_t*>(samples.data() + at), static_cast<uint32_t>(count * 2));
        at += count;
    }
}

std::vector<int16_t> Impulse(size_t length, int16_t height) {
    std::vector<int16_t> samples(length, 0);
    // Needs a length of at least 1, as the first element is written unconditionally.
    samples[0] = height;
    return samples;
}

// Every sample that is not 0, as (index, value).
std::vector<std::pair<size_t, int16_t>> NonZero(const std::vector<int16_t>& samples) {
    std::vector<std::pair<size_t, int16_t>> found;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            found.emplace_back(i, samples[i]);
        }
    }
    return found;
}

// Prepared for the format, then switched on, as the engine does when a setting comes mid-track.
void Arm(Echo& echo, int32_t delayMs, int32_t level, uint32_t channels, uint32_t rate) {
    echo.Prepare(channels, rate);
    echo.Set({1, delayMs, level});
}

TEST(EchoTest, SingleEchoReturnsAnImpulseOnceAtHalfHeight) {
    Echo echo(Echo::Mode::Single);
    // 100 ms at 8000 Hz is 800 mono samples, and level 50 halves the echo, hence 5000 at index
    // 800. That index lies in the third piece, two calls after the impulse went in.
    Arm(echo, 100, 50, 1, 8000);
    std::vector<int16_t> samples = Impulse(4000, 10000);
    InPieces(samples, [&](uint8_t* data, uint32_t bytes) { echo.Process(16, {data, bytes}); });
    using Hits = std::vector<std::pair<size_t, int16_t>>;
    EXPECT_EQ(NonZero(samples), (Hits{{0, 10000}, {800, 5000}}));
}

TEST(EchoTest, RepeatingEchoDecaysAtEveryInterval) {
    Echo echo(Echo::Mode::Repeating);
    Arm(echo, 100, 50, 1, 8000);
    std::vector<int16_t> samples = Impulse(4000, 10000);
    InPieces(samples, [&](uint8_t* data, uint32_t bytes) { echo.Process(16, {data, bytes}); });
    using Hits = std::vector<std::pair<size_t, int16_t>>;
    // The output is fed back, so the height halves every 800 samples: 10000, 5000, 2500, 1250,
    // 625. The next repeat would land on index 4000, just past the end of the buffer.
    EXPECT_EQ(NonZero(samples), (Hits{{0, 10000}, {800, 5000}, {1600, 2500}, {2400, 1250}, {3200, 625}}));
}

TEST(EchoTest, StereoDelayCountsFramesAndOddMonoDelaysAreRounded) {
    Echo stereo(Echo::Mode::Single);
    Arm(stereo, 100, 50, 2, 8000);
    std::vector<int16_t> samples(4000, 0);
    samples[1] = -8000; // right channel, frame 0
    stereo.Process(16, {Bytes(samples), ByteCount(samples)});
    using Hits = std::vector<std::pair<size_t, int16_t>>;
    // 800 frames of two channels are 1600 samples, so the right-channel sample at index 1 returns
    // at 1601. A delay counted in samples instead of frames would put it at 801.
    EXPECT_EQ(NonZero(samples), (Hits{{1, -8000}, {1601, -4000}}));

    // 22050 Hz mono, 100 ms: 2205 samples is odd, so the delay becomes 2192 + 1 and the ring one more.
    Echo mono(Echo::Mode::Single);
    Arm(mono, 100, 50, 1, 22050);
    EXPECT_EQ(mono.RingLength(), 2194u);
    std::vector<int16_t> longer = Impulse(3000, 10000);
    mono.Process(16, {Bytes(longer), ByteCount(longer)});
    EXPECT_EQ(NonZero(longer), (Hits{{0, 10000}, {2193, 5000}}));
}

TEST(EchoTest, EightBitSamplesEchoAroundTheirCentre) {
    Echo echo(Echo::Mode::Single);
    Arm(echo, 100, 50, 1, 8000);
    std::vector<uint8_t> bytes(1000, 128);
    bytes[0] = 192;
    bytes[1] = 0;
    echo.Process(8, {bytes.data(), static_cast<uint32_t>(bytes.size())});
    EXPECT_EQ(bytes[800], 160); // (64 x 256) / 2, back in 8 bits
    EXPECT_EQ(bytes[801], 64);  // (-128 x 256) / 2
    // 1000 bytes minus the two inputs and their two echoes leaves 996 at the centre value, so
    // silence must come through as exactly 128.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 128), 996);
}

TEST(EchoTest, SettingsClearAndReleaseRule) {
    Echo echo(Echo::Mode::Single);
    EffectSettings settings;
    echo.Get(settings);
    EXPECT_EQ(settings.Enabled, 0);
    EXPECT_EQ(settings.Param1, 100);
    EXPECT_EQ(settings.Param2, 20);
    // Prepare stores the format even while the effect is off; the later Set depends on it to turn
    // milliseconds into a ring length.
    echo.Prepare(1, 8000);
    EXPECT_EQ(echo.RingLength(), 0u) << "off: no line";

    echo.Set({1, 10, 100}); // during playback: ready at once, 80 samples
    // 10 ms at 8000 Hz is 80 samples, and the ring holds one more than the delay.
    EXPECT_EQ(echo.RingLength(), 81u);
    std::vector<int16_t> samples = Impulse(100, 1000);
    echo.Process(16, {Bytes(samples), ByteCount(samples)});
    EXPECT_EQ(samples[80], 1000);

    // The buffer ends at 50 samples, before the 80-sample delay has run out, so the impulse is
    // still waiting in the ring. Without Clear it would come out 30 samples into the next buffer.
    std::vector<int16_t> before = Impulse(50, 1000);
    echo.Process(16, {Bytes(before), ByteCount(before)});
    echo.Clear(); // a seek: the impulse never comes back
    std::vector<int16_t> after(100, 0);
    echo.Process(16, {Bytes(after), ByteCount(after)});
    EXPECT_TRUE(NonZero(after).empty());

    // A negative delay, a zero level and a cleared enable flag each count as off: no ring is held
    // and the input passes unchanged.
    for (const EffectSettings& off :
         {EffectSettings{1, -100, 50}, EffectSettings{1, 100, 0}, EffectSettings{0, 100, 50}}) {
        echo.Set(off);
        EXPECT_EQ(echo.RingLength(), 0u) << off.Param1 << " " << off.Param2;
        std::vector<int16_t> untouched = Impulse(100, 1000);
        echo.Process(16, {Bytes(untouched), ByteCount(untouched)});
        EXPECT_EQ(NonZero(untouched).size(), 1u);
    }
    echo.Set({1, 100, 50});
    echo.ReleaseRing();
    EXPECT_EQ(echo.RingLength(), 0u);
}

TEST(EchoTest, FullScaleFeedbackSaturates) {
    Echo echo(Echo::Mode::Repeating);
    // 1 ms is 8 samples and level 200 doubles what is fed back, so from the ninth sample on the
    // sum is 30000 + 60000 and must clamp to 32767. The minimum of 30000 proves that nothing
    // wrapped round to a negative value.
    Arm(echo, 1, 200, 1, 8000);
    std::vector<int16_t> samples(400, 30000);
    echo.Process(16, {Bytes(samples), ByteCount(samples)});
    EXPECT_EQ(samples.back(), 32767);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 30000);
}

TEST(StereoWideningTest, WidthIsClampedAndSetsTheGain) {
    struct Case {
        int32_t asked, stored, gain;
    };
    // Widths are clamped to 0..100 before the gain is derived. The gain falls by ratio, not along
    // a straight line: width 50 gives 81, and 0.81 x 0.81 is about the 66 of width 100.
    // Percentages are whole numbers.
    for (const Case& c : {Case{150, 100, 66}, Case{-5, 0, 100}, Case{20, 20, 92}, Case{50, 50, 81},
                          Case{100, 100, 66}, Case{99, 99, 67}, Case{1, 1, 99}}) {
        StereoWidening widening;
        widening.Set({1, 77, c.asked});
        // Filled with 9s so that the checks below show Get writing all three fields; the 77 passed
        // as Param1 is not kept and reads back as 0.
        EffectSettings settings{9, 9, 9};
        widening.Get(settings);
        EXPECT_EQ(settings.Enabled, 1);
        EXPECT_EQ(settings.Param1, 0);
        EXPECT_EQ(settings.Param2, c.stored) << c.asked;
        EXPECT_EQ(widening.GainPercent(), c.gain) << c.asked;
    }
    StereoWidening zero;
    zero.Set({1, 0, -5});
    std::vector<int16_t> samples = {10000, 2000};
    zero.Process(16, {Bytes(samples), 4});
    EXPECT_EQ(samples, (std::vector<int16_t>{10000, 2000})) << "width 0 does nothing";
}

TEST(StereoWideningTest, WidensAKnownPairIn16And8Bits) {
    StereoWidening widening;
    widening.Set({1, 0, 50});
    std::vector<int16_t> samples = {10000, 2000, 30000, -30000, -7, -7};
    // First pair: 10000 + 4000 = 14000, x 0.81 = 11340, and 2000 - 4000 = -2000 gives -1620.
    // Second pair: 60000 x 0.81 = 48600 is clamped to the 16-bit limits. Third pair: -7 x 81 / 100
    // = -5.67 is cut towards zero to -5.
    widening.Process(16, {Bytes(samples), ByteCount(samples)});
    // (L + (L - R) / 2) x 0.81 and (R + (R - L) / 2) x 0.81; a centred pair only loses the gain.
    EXPECT_EQ(samples, (std::vector<int16_t>{11340, -1620, 32767, -32768, -5, -5}));

    uint8_t bytes[] = {228, 128};
    // 228 is 100 above the centre, or 25600 in 16-bit scale, and widening makes that 38400. This
    // is already beyond 32767, so clamping before the gain would lower the 249 expected below.
    widening.Process(8, {bytes, 2});
    EXPECT_EQ(bytes[0], 249); // (38400 >> 8) x 81 / 100 + 128
    EXPECT_EQ(bytes[1], 88);  // (-12800 >> 8) x 81 / 100 + 128

    StereoWidening off;
    off.Set({0, 0, 50});
    std::vector<int16_t> kept = {10000, 2000};
    off.Process(16, {Bytes(kept), 4});
    EXPECT_EQ(kept, (std::vector<int16_t>{10000, 2000}));
}

// Writes the same value to all channels of a frame, starting at phase 0. The cast cuts towards
// zero and does not clamp, so the amplitude must stay within 32767.
std::vector<int16_t> Sine(double frequency, uint32_t rate, size_t frames, uint32_t channels,
                          double amplitude) {
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            samples[i * channels + c] =
                static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
        }
    }
    return samples;
}

// Step and offset pick one channel out of interleaved data: step 2 with offset 1 reads the right
// one. This holds only if `from` is a multiple of step, otherwise the channels swap. The peak is
// 32 bits wide because the magnitude of -32768 does not fit in 16.
int32_t PeakAfter(const std::vector<int16_t>& samples, size_t from, size_t step = 1, size_t offset = 0) {
    int32_t peak = 0;
    for (size_t i = from + offset; i < samples.size(); i += step) {
        peak = std::max<int32_t>(peak, std::abs(samples[i]));
    }
    return peak;
}

TEST(BassBoostTest, LevelIsClampedAndSetsTheGain) {
    BassBoost boost;
    EXPECT_EQ(boost.GainPercent(), 100);
    boost.SetLevel(25);
    EXPECT_EQ(boost.Level(), 20);
    boost.Design(2, 44100);
    EXPECT_EQ(boost.GainPercent(), 39);
    // A level change after Design takes effect on the gain without designing again.
    boost.SetLevel(10);
    EXPECT_EQ(boost.GainPercent(), 63);
    boost.SetLevel(-3);
    EXPECT_EQ(boost.Level(), 0);
    std::vector<int16_t> samples = Sine(50, 44100, 1000, 2, 10000);
    const std::vector<int16_t> original = samples;
    boost.Process(16, {Bytes(samples), ByteCount(samples)});
    EXPECT_EQ(samples, original) << "level 0 switches the filter off";
}

TEST(BassBoostTest, RaisesALowSineAboveAHighOne) {
    // Left a 50 Hz sine, right a 5 kHz one, then the 39 % gain for both. At level 20 the shelf's
    // response is 2.477 at 50 Hz (+7.9 dB: it rises a little above its 7 dB just below the corner),
    // 2.382 at 40 Hz for 8 kHz audio, and 0.999 at 5 kHz.
    BassBoost boost;
    boost.SetLevel(20);
    boost.Design(2, 44100);
    std::vector<int16_t> samples(44100 * 2);
    const std::vector<int16_t> low = Sine(50, 44100, 44100, 1, 10000);
    const std::vector<int16_t> high = Sine(5000, 44100, 44100, 1, 10000);
    for (size_t i = 0; i < low.size(); ++i) {
        samples[2 * i] = low[i];
        samples[2 * i + 1] = high[i];
    }
    InPieces(samples, [&](uint8_t* data, uint32_t bytes) { boost.Process(16, {data, bytes}); });
    // The start index of 22050 counts samples, so it skips 11025 frames, a quarter of a second, in
    // which the filter settles. It is even, which keeps offset 0 on the left channel.
    const int32_t lowPeak = PeakAfter(samples, 22050, 2, 0);
    const int32_t highPeak = PeakAfter(samples, 22050, 2, 1);
    EXPECT_NEAR(lowPeak, 10000 * 2.477 * 0.39, 60);
    EXPECT_NEAR(highPeak, 10000 * 0.999 * 0.39, 60);

    // 8 bits: the same filter, in the coarser steps of the format.
    boost.Design(1, 8000);
    std::vector<uint8_t> bytes(8000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            static_cast<uint8_t>(128 + std::lround(60 * std::sin(2 * std::numbers::pi * 40 * i / 8000)));
    }
    // The boosted sine would reach 60 x 2.382 = 143 steps, more than 8 bits can hold, while the
    // gain brings it to about 55.7. Clipping to 127 before the gain would give about 49.5 and miss
    // the tolerance of 2.
    boost.Process(8, {bytes.data(), static_cast<uint32_t>(bytes.size())});
    const auto [low8, high8] = std::minmax_element(bytes.begin() + 4000, bytes.end());
    EXPECT_NEAR(*high8 - 128, 60 * 2.382 * 0.39, 2);
    EXPECT_NEAR(128 - *low8, 60 * 2.382 * 0.39, 2);
}

TEST(BassBoostTest, ForgetsItsFormatAndState) {
    BassBoost boost;
    boost.SetLevel(20);
    boost.Design(1, 44100);
    std::vector<int16_t> first = Sine(50, 44100, 2000, 1, 10000);
    // This output is not checked; the call is there to leave history in the filter for ResetState
    // to remove.
    boost.Process(16, {Bytes(first), ByteCount(first)});

    // After ResetState the filter starts as fresh as after Design.
    boost.ResetState();
    std::vector<int16_t> again = Sine(50, 44100, 2000, 1, 10000);
    boost.Process(16, {Bytes(again), ByteCount(again)});
    BassBoost fresh;
    fresh.SetLevel(20);
    fresh.Design(1, 44100);
    std::vector<int16_t> expected = Sine(50, 44100, 2000, 1, 10000);
    fresh.Process(16, {Bytes(expected), ByteCount(expected)});
    EXPECT_EQ(again, expected);

    // The level is still 20, so it is the missing format alone that makes Process leave the
    // samples as they are.
    boost.ClearFormat();
    std::vector<int16_t> kept = Sine(50, 44100, 100, 1, 10000);
    const std::vector<int16_t> original = kept;
    boost.Process(16, {Bytes(kept), ByteCount(kept)});
    EXPECT_EQ(kept, original);
}

TEST(FlangerTest, CancelsASteadySignalOnceTheLineHoldsIt) {
    Flanger flanger;
    flanger.Prepare(44100);
    flanger.Set({1, 0, 100});
    EXPECT_EQ(flanger.GainPercent(), 66);
    std::vector<int16_t> samples(44100 * 2, 10000);
    InPieces(samples, [&](uint8_t* data, uint32_t bytes) { flanger.Process(16, {data, bytes}); });
    // Until the 6 ms delay (and the right channel's sweep, 86 samples more) is filled: the input x 0.66.
    EXPECT_EQ(samples[0], 6600);
    EXPECT_EQ(samples[1], 6600);
    EXPECT_EQ(samples[2 * 250], 6600);
    EXPECT_EQ(samples[2 * 300 + 1], 6600);
    // At depth 100 the delayed signal is subtracted in full, so a constant input cancels to
    // exactly 0. 6 ms at 44100 Hz is about 265 frames, and 86 more for the right channel makes
    // about 351, so frame 400 is past the filling of both.
    for (size_t i = 2 * 400; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], 0) << "at " << i;
    }
}

TEST(FlangerTest, EightBitSettingsAndReset) {
    Flanger flanger;
    // 1234 is a marker: Get leaves Param1 alone here, unlike StereoWidening, which sets it to 0.
    // The caller must not expect a value in it.
    EffectSettings settings{0, 1234, 0};
    flanger.Get(settings);
    EXPECT_EQ(settings.Param1, 1234) << "left as it is";
    EXPECT_EQ(settings.Param2, 20);
    EXPECT_EQ(flanger.GainPercent(), 92);

    flanger.Prepare(8000);
    flanger.Set({1, 0, 100});
    std::vector<uint8_t> bytes(16000, 228);
    flanger.Process(8, {bytes.data(), static_cast<uint32_t>(bytes.size())});
    EXPECT_EQ(bytes[0], 194); // 100 x 0.66 above the centre
    // The data is interleaved stereo, so 16000 bytes are 8000 frames, long after the 48-frame
    // delay of 6 ms at 8000 Hz has filled. Full cancellation ends at the 8-bit centre, 128.
    EXPECT_EQ(bytes.back(), 128);

    flanger.Reset(); // the line is empty again
    std::vector<uint8_t> again(2, 228);
    flanger.Process(8, {again.data(), 2});
    // With the old line contents the result would again be 128; 194 means there was nothing to
    // subtract.
    EXPECT_EQ(again[0], 194);

    flanger.Release();
    std::vector<uint8_t> kept(2, 228);
    flanger.Process(8, {kept.data(), 2});
    EXPECT_EQ(kept[0], 228) << "no line, nothing done";

    Flanger extreme; // a wild depth is stored as given and still gives bounded, finite output
    extreme.Prepare(8000);
    extreme.Set({1, 0, INT32_MIN});
    std::vector<int16_t> samples = Sine(300, 8000, 8000, 2, 32767);
    extreme.Process(16, {Bytes(samples), ByteCount(samples)});
    extreme.Get(settings);
    EXPECT_EQ(settings.Param2, INT32_MIN);
}

TEST(PreampTest, GainFromThePreampSetting) {
    // The gain is fixed point with 256 as unity, and a smaller setting is louder. 31 steps are a
    // factor of ten: 0 gives 2560, 31 gives 256, and 62 gives 25.6 cut to 25. Settings far outside
    // that range end at INT32_MAX or 0 instead of overflowing.
    EXPECT_EQ(PreampGain(0), 2560);
    EXPECT_EQ(PreampGain(31), 256);
    EXPECT_EQ(PreampGain(62), 25);
    EXPECT_EQ(PreampGain(-100000), INT32_MAX);
    EXPECT_EQ(PreampGain(100000), 0);

    // Accepts everything and stores nothing, so the output can be opened without a real device or
    // file.
    struct NullSink : AudioSink {
        bool Begin(const PcmFormat&) override { return true; }
        bool Write(std::span<const uint8_t>) override { return true; }
        void End() override {}
    };
    WaveOutput output(CreateFileAudioBackend(std::make_shared<NullSink>()));
    ASSERT_EQ(output.Open(2, 44100, 16), 1);
    std::vector<int16_t> samples = {1000, -1000};
    ApplyPreamp(output, 0, 512, {Bytes(samples), 4});
    EXPECT_EQ(samples, (std::vector<int16_t>{1000, -1000})) << "equalizer off";
    ApplyPreamp(output, 1, PreampGain(31), {Bytes(samples), 4});
    EXPECT_EQ(samples, (std::vector<int16_t>{1000, -1000})) << "0 dB preamp";
    // 512 / 256 doubles the samples. The same gain did nothing in the first call, where the
    // equalizer switch was 0.
    ApplyPreamp(output, 1, 512, {Bytes(samples), 4});
    EXPECT_EQ(samples, (std::vector<int16_t>{2000, -2000}));
}

TEST(EqualizerHolderTest, DecoderLifecycleAndSettings) {
    EqualizerHolder holder;
    // Preset to 9 so the test can tell that Decode sets both counters to 0 even when there is no
    // decoder to run.
    uint32_t consumed = 9, produced = 9;
    uint8_t out[16];
    EXPECT_EQ(holder.Decode({}, out, &consumed, &produced), 0);
    EXPECT_EQ(consumed + produced, 0u);
    // With no decoder, RecreateDecoder reports success but does not create one; that takes
    // CreateDecoder.
    EXPECT_TRUE(holder.RecreateDecoder()) << "nothing to replace";
    EXPECT_FALSE(holder.HasDecoder());

    EqualizerSettings settings;
    settings.Enabled = 1;
    // Setting 0 is the loudest of the range tested above, a gain of ten, so the subband gain must
    // rise above unity. The holder keeps these settings although no decoder exists yet.
    settings.Preamp = 0;
    holder.SetSettings(settings);
    ASSERT_TRUE(holder.CreateDecoder());
    EXPECT_EQ(holder.Decoder()->EqualizerOn(), 1) << "a new decoder gets the settings at once";
    const int32_t boosted = holder.Decoder()->SubbandGain(0);
    EXPECT_GT(boosted, Mp3Decoder::kUnityGain);

    settings.Preamp = 31;
    settings.Enabled = 0;
    holder.SetSettings(settings);
    EXPECT_EQ(holder.GetSettings().Preamp, 31);
    const uint8_t none[1] = {0};
    // New settings reach an existing decoder on its next Decode call, not inside SetSettings. An
    // empty input is enough to trigger it, so no MP3 data is needed.
    holder.Decode({none, 0}, out, &consumed, &produced); // the decoder's next use
    EXPECT_EQ(holder.Decoder()->EqualizerOn(), 0);
    EXPECT_EQ(holder.Decoder()->SubbandGain(0), Mp3Decoder::kUnityGain);

    // The replacement decoder must start from the settings held by the holder, so the equalizer is
    // still off in it.
    ASSERT_TRUE(holder.RecreateDecoder());
    ASSERT_TRUE(holder.HasDecoder());
    EXPECT_EQ(holder.Decoder()->EqualizerOn(), 0);
    holder.DestroyDecoder();
    EXPECT_FALSE(holder.HasDecoder());
}

} // namespace
} // namespace zeplo
