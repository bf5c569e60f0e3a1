/*
 * Checks Mp3Decoder against a plain libmad loop, which serves as the reference for its output. The
 * comparison tests load a fixture, skip its tag and run both paths, then compare 16-bit samples,
 * or the energy of one tone where an equalizer band is cut. Separate tests pin down slider gains
 * and sample conversion. The last group calls Decode step by step and checks the return code,
 * bytes consumed, bytes produced and sample frames still pending, since a caller must follow all
 * four to advance its input correctly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <mad.h>

#include "formats/Mp3Decoder.h"

namespace zeplo {
namespace {

using Bytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

// A file that cannot be opened yields an empty vector, not an error, so callers check the size.
Bytes LoadFixture(const std::string& name) {
    std::ifstream in(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Where the audio starts: behind an ID3v2 tag, if there is one.
size_t AudioStart(const Bytes& file) {
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        // The tag size is stored as four 7-bit groups and leaves out the 10-byte tag header. Size
        // bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so audio starts at 267.
        return 10 + (size_t{file[6]} << 21 | size_t{file[7]} << 14 | size_t{file[8]} << 7 | file[9]);
    }
    return 0;
}

// libmad samples have 28 fraction bits and 16-bit PCM has 15, so 13 bits go; adding 4096, half of
// 1 << 13, rounds first. The sum is made in 64 bits because it could overflow near INT32_MAX, and
// the clamp keeps full scale at 32767 instead of wrapping.
int16_t RoundTo16(mad_fixed_t x) {
    const int64_t rounded = std::clamp<int64_t>(int64_t{x} + 4096, -0x10000000, 0x0FFFFFFF);
    return static_cast<int16_t>(rounded >> 13);
}

// The plain libmad loop. quantizeSubbands reduces every subband sample to 16 fraction bits, which is
// what a flat equalizer does.
Pcm ReferenceDecode(const Bytes& file, bool quantizeSubbands = false) {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    const size_t start = AudioStart(file);
    mad_stream_buffer(&stream, file.data() + start, file.size() - start);
    Pcm pcm;
    while (true) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // After a recoverable error libmad has already moved on in the stream, so calling
            // again is enough. Running out of data is not recoverable, and that is what ends the
            // loop.
            if (MAD_RECOVERABLE(stream.error)) {
                continue;
            }
            break;
        }
        // This has to happen between decoding and synthesis, because mad_synth_frame builds the
        // PCM from these subband samples.
        if (quantizeSubbands) {
            const int channels = MAD_NCHANNELS(&frame.header);
            for (int ch = 0; ch < channels; ++ch) {
                for (int slot = 0; slot < static_cast<int>(MAD_NSBSAMPLES(&frame.header)); ++slot) {
                    for (mad_fixed_t& s : frame.sbsample[ch][slot]) {
                        // Adds half a step, drops 12 of the 28 fraction bits and restores the
                        // scale: 0x17FF becomes 0x1000, while 0x1800 becomes 0x2000.
                        s = ((s + 0x800) >> 12) * 0x1000;
                    }
                }
            }
        }
        mad_synth_frame(&synth, &frame);
        for (unsigned i = 0; i < synth.pcm.length; ++i) {
            for (unsigned ch = 0; ch < synth.pcm.channels; ++ch) {
                pcm.push_back(RoundTo16(synth.pcm.samples[ch][i]));
            }
        }
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return pcm;
}

// Drives the decoder the way the MP3 play loop does: an input window of windowBytes that is refilled
// behind what was consumed, output buffers of outputBytes, a byte skipped on errors, the decoder
// replaced after a fatal one, pending samples drained with empty input.
Pcm DecoderDecode(const Bytes& file, uint32_t windowBytes, uint32_t outputBytes,
                  const EqualizerSettings* settings = nullptr) {
    Mp3Decoder* decoder = Mp3Decoder::Create();
    if (settings != nullptr) {
        decoder->SetEqualizer(*settings);
    }
    Pcm pcm;
    std::vector<uint8_t> output(outputBytes);
    size_t position = AudioStart(file);
    bool draining = false;
    while (true) {
        // The window is shorter than windowBytes only near the end of the file, which is how the
        // loop below tells the end from a window too small for a frame.
        const auto length = static_cast<uint32_t>(std::min<size_t>(windowBytes, file.size() - position));
        uint32_t consumed = 0;
        uint32_t produced = 0;
        const int32_t code = decoder->Decode({file.data() + position, draining ? 0 : length},
                                             {output.data(), outputBytes}, &consumed, &produced);
        // Samples are collected before the code is examined, because a call that ends in an error
        // or asks for input may still have written pending samples.
        for (uint32_t i = 0; i + 1 < produced; i += 2) {
            pcm.push_back(static_cast<int16_t>(output[i] | output[i + 1] << 8));
        }
        // Without this check, a window too small for one frame would look like the end of the file
        // and merely give short output.
        if (code == Mp3Decoder::kNeedInput && length == windowBytes && !draining) {
            ADD_FAILURE() << "a whole window did not hold a frame";
            break;
        }
        if (code == Mp3Decoder::kNeedInput) {
            break;
        }
        if (code == Mp3Decoder::kFatalError) {
            Mp3Decoder::Destroy(decoder);
            decoder = Mp3Decoder::Create();
        }
        // A failed call consumes nothing, so the position must move here or the same bytes would
        // fail forever.
        if (code < 0) {
            ++position;
            continue;
        }
        // While samples are pending the next call gets no input, so they are drained before
        // another frame is decoded.
        draining = code == Mp3Decoder::kOutputFull;
        position += consumed;
    }
    Mp3Decoder::Destroy(decoder);
    return pcm;
}

const char* const Fixtures[] = {"cbr128.mp3",      "vbr.mp3",          "mpeg2-22050.mp3",  "mpeg2-24000.mp3",
                                "mpeg2-16000.mp3", "mpeg25-11025.mp3", "mpeg25-12000.mp3", "mpeg25-8000.mp3",
                                "layer2.mp2",      "mono.mp3",         "tagged.mp3",       "silence.mp3"};

TEST(Mp3Decoder, EveryFixtureDecodesSampleForSampleAsPlainLibmad) {
    // Sizes are in bytes. A stereo frame of 1152 samples takes 1152 * 4 = 4608, so 1000 holds 250
    // sample frames, and 6 holds one with two bytes left over.
    struct Buffers {
        uint32_t window;
        uint32_t output;
    };
    // Whole-file input into roomy buffers; the play loop's 16 KB window; outputs too small for a
    // frame (pending samples), and not a whole number of sample frames.
    const Buffers cases[] = {{1u << 24, 1u << 16}, {16384, 4608}, {16384, 1000}, {2048, 4610}, {16384, 6}};
    for (const char* name : Fixtures) {
        const Bytes file = LoadFixture(name);
        ASSERT_GT(file.size(), 1000u) << name;
        const Pcm expected = ReferenceDecode(file);
        // Two empty results would compare equal, so the reference must first prove that it decoded
        // something.
        ASSERT_GT(expected.size(), 8000u) << name;
        for (const Buffers& buffers : cases) {
            const Pcm actual = DecoderDecode(file, buffers.window, buffers.output);
            ASSERT_EQ(actual, expected)
                << name << " window " << buffers.window << " output " << buffers.output;
        }
    }
}

TEST(Mp3Decoder, DisabledEqualizerChangesNothingAndFlatOneOnlyRoundsSubbands) {
    EqualizerSettings disabled;
    // Slider 0 asks for +20 dB and slider 62 for about -19.4 dB, so the output would clearly
    // change if disabled settings were applied.
    disabled.Preamp = 0;
    disabled.Bands[0] = 62;
    // Leaves the sliders at their defaults; the test holds only if those mean 0 dB.
    EqualizerSettings flat;
    flat.Enabled = 1;
    for (const char* name : {"cbr128.mp3", "mpeg25-8000.mp3", "layer2.mp2"}) {
        const Bytes file = LoadFixture(name);
        EXPECT_EQ(DecoderDecode(file, 16384, 4608, &disabled), ReferenceDecode(file)) << name;
        const Pcm rounded = ReferenceDecode(file, true);
        EXPECT_NE(rounded, ReferenceDecode(file)) << name; // else the next line would prove nothing
        EXPECT_EQ(DecoderDecode(file, 16384, 4608, &flat), rounded) << name;
    }
}

// Energy of one frequency in the left channel (Goertzel).
double ToneEnergy(const Pcm& pcm, int channels, double frequency, double rate) {
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0;
    double s2 = 0;
    // Stepping by the channel count picks the first sample of each interleaved group, so rate is
    // the rate per channel.
    for (size_t i = 0; i < pcm.size(); i += channels) {
        const double s0 = pcm[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude, without phase. It grows with the length of the input, so only
    // results from equally long outputs can be compared.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

TEST(Mp3Decoder, CutBandLowersOnlyItsOwnFrequencies) {
    // silence.mp3 holds a 440 Hz tone, which lies in subband 0 and so in band 0.
    const Bytes file = LoadFixture("silence.mp3");
    EqualizerSettings cutBand0;
    cutBand0.Enabled = 1;
    cutBand0.Bands[0] = 62;
    EqualizerSettings cutBand5 = cutBand0;
    // Undoes the cut copied from cutBand0, leaving band 5 as the only one lowered.
    cutBand5.Bands[0] = 31;
    cutBand5.Bands[5] = 62;
    const double plain = ToneEnergy(DecoderDecode(file, 16384, 4608), 2, 440, 44100);
    ASSERT_GT(plain, 0);
    const double band0 = ToneEnergy(DecoderDecode(file, 16384, 4608, &cutBand0), 2, 440, 44100);
    const double band5 = ToneEnergy(DecoderDecode(file, 16384, 4608, &cutBand5), 2, 440, 44100);
    EXPECT_LT(band0 / plain, 0.02); // -19.4 dB asked, about 0.0115 in energy
    EXPECT_GT(band5 / plain, 0.95);
}

TEST(Mp3Decoder, GainsFollowTheSliders) {
    // The other positions follow 20 - slider * 20 / 31.5, which would give 0.317 dB at 31. The
    // centre is therefore a case of its own and must be exactly 0.
    EXPECT_EQ(Mp3Decoder::SliderToDecibels(31), 0.0);
    EXPECT_DOUBLE_EQ(Mp3Decoder::SliderToDecibels(0), 20.0);
    EXPECT_NEAR(Mp3Decoder::SliderToDecibels(30), 0.952, 0.001);
    EXPECT_NEAR(Mp3Decoder::SliderToDecibels(32), -0.317, 0.001);
    EXPECT_NEAR(Mp3Decoder::SliderToDecibels(62), -19.365, 0.001);
    EXPECT_EQ(Mp3Decoder::DecibelsToGain(0.0), Mp3Decoder::kUnityGain);

    Mp3Decoder* decoder = Mp3Decoder::Create();
    ASSERT_NE(decoder, nullptr);
    for (int32_t sb = 0; sb < 32; ++sb) {
        EXPECT_EQ(decoder->SubbandGain(sb), Mp3Decoder::kUnityGain);
    }
    EqualizerSettings settings;
    settings.Preamp = 0; // +20 dB on every band
    settings.Bands[0] = 0;
    settings.Bands[9] = 62;
    decoder->SetEqualizer(settings);
    EXPECT_EQ(decoder->EqualizerOn(), 0); // stored while disabled, but not applied
    // Gains have 28 fraction bits. +18 dB is a factor of about 7.94, which still fits in 32 bits,
    // whereas a factor of 8 would not.
    const auto maxGain = static_cast<int32_t>(std::pow(10.0, 0.9) * 268435456.0 + 0.5);
    EXPECT_EQ(decoder->SubbandGain(0), maxGain); // +40 dB asked, +18 dB given
    // The preamp alone asks for +20 dB here, which is already over the limit.
    EXPECT_EQ(decoder->SubbandGain(1), maxGain);
    // Subband 31 follows band 9: -19.365 dB from the slider plus 20 dB of preamp leaves about
    // +0.635 dB, below the limit.
    EXPECT_EQ(decoder->SubbandGain(31), Mp3Decoder::DecibelsToGain(20.0 - 62 * (20.0 / 31.5) + 20.0));
    settings.Enabled = 1;
    decoder->SetEqualizer(settings);
    EXPECT_EQ(decoder->EqualizerOn(), 1);
    Mp3Decoder::Destroy(decoder);
}

TEST(Mp3Decoder, ConvertsWithRoundingAndClipping) {
    // Halves round upwards, not away from zero: 0x1000 gives 1 but -0x1000 gives 0, and -0x1001 is
    // the first value to give -1.
    const struct {
        int32_t mad;
        int16_t pcm;
    } cases[] = {{0x10000000, 32767}, {-0x10000000, -32768}, {0, 0},        {0x1000, 1},
                 {0x0FFF, 0},         {-0x1000, 0},          {-0x1001, -1}, {INT32_MAX, 32767},
                 {INT32_MIN, -32768}, {0x2000, 1},           {0x3000, 2},   {-0x3001, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(Mp3Decoder::ConvertSample(c.mad), c.pcm) << std::hex << c.mad;
    }
}

class Mp3DecoderFrames : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = LoadFixture("cbr128.mp3");
        decoder_ = Mp3Decoder::Create();
        ASSERT_NE(decoder_, nullptr);
    }
    void TearDown() override { Mp3Decoder::Destroy(decoder_); }

    int32_t Decode(const uint8_t* input, uint32_t length, uint32_t capacity) {
        // The buffer is resized to exactly the capacity under test, since its size is what tells
        // the decoder how much room it has.
        output_.assign(capacity, 0xAA);
        return decoder_->Decode({input, length}, output_, &consumed_, &produced_);
    }

    Bytes file_;
    Mp3Decoder* decoder_ = nullptr;
    Bytes output_;
    // No test expects 99, so a first call that fails to set the counts is noticed.
    uint32_t consumed_ = 99;
    uint32_t produced_ = 99;
};

TEST_F(Mp3DecoderFrames, SmallOutputKeepsTheRestPendingUntilEmptyCallsTakeIt) {
    const auto length = static_cast<uint32_t>(file_.size());
    ASSERT_EQ(Decode(file_.data(), length, 4608), Mp3Decoder::kFrameDone); // the Info frame
    const uint32_t frameBytes = consumed_;
    // 144 * 128000 / 44100 is 417.96, cut down to 417 for a frame without padding.
    EXPECT_EQ(frameBytes, 417u);
    EXPECT_EQ(produced_, 4608u);

    // The frame counts as consumed in full although only 250 of its 1152 sample frames fit,
    // leaving 902 pending.
    ASSERT_EQ(Decode(file_.data() + frameBytes, length - frameBytes, 1000), Mp3Decoder::kOutputFull);
    EXPECT_EQ(produced_, 1000u);
    EXPECT_EQ(consumed_, 417u);
    EXPECT_EQ(decoder_->PendingFrames(), 902);

    // Three bytes cannot hold a 4-byte stereo sample frame, so nothing is written and nothing is
    // lost.
    ASSERT_EQ(Decode(file_.data() + 2 * frameBytes, 0, 3), Mp3Decoder::kOutputFull);
    EXPECT_EQ(produced_, 0u);
    EXPECT_EQ(consumed_, 0u);
    EXPECT_EQ(decoder_->PendingFrames(), 902);

    ASSERT_EQ(Decode(file_.data() + 2 * frameBytes, 0, 4608), Mp3Decoder::kFrameDone);
    EXPECT_EQ(produced_, 902u * 4);
    EXPECT_EQ(consumed_, 0u);
    EXPECT_EQ(decoder_->PendingFrames(), 0);
}

TEST_F(Mp3DecoderFrames, OutputSmallerThanOneSampleFrameKeepsAllPending) {
    ASSERT_EQ(Decode(file_.data(), static_cast<uint32_t>(file_.size()), 3), Mp3Decoder::kOutputFull);
    EXPECT_EQ(produced_, 0u);
    EXPECT_EQ(consumed_, 417u);
    EXPECT_EQ(decoder_->PendingFrames(), 1152);
}

TEST_F(Mp3DecoderFrames, PendingSamplesComeFirstThenTheNextFrame) {
    ASSERT_EQ(Decode(file_.data(), static_cast<uint32_t>(file_.size()), 1000), Mp3Decoder::kOutputFull);
    const auto rest = static_cast<uint32_t>(file_.size()) - consumed_;
    // The 902 pending sample frames and a whole new frame need 3608 + 4608 = 8216 bytes, which fit
    // into 9216. Only the new frame counts as consumed.
    ASSERT_EQ(Decode(file_.data() + consumed_, rest, 2 * 4608), Mp3Decoder::kFrameDone);
    EXPECT_EQ(produced_, 902u * 4 + 4608);
    EXPECT_EQ(consumed_, 417u);
}

TEST_F(Mp3DecoderFrames, ErrorsConsumeNothingAndReportPendingWrittenBefore) {
    // A frame cut short asks for more input.
    EXPECT_EQ(Decode(file_.data(), 300, 4608), Mp3Decoder::kNeedInput);
    EXPECT_EQ(consumed_, 0u);
    EXPECT_EQ(produced_, 0u);
    // Bytes without a frame sync are a recoverable loss of sync.
    const Bytes garbage(2000, 0x55);
    EXPECT_EQ(Decode(garbage.data(), 2000, 4608), Mp3Decoder::kRecoverableError);
    EXPECT_EQ(consumed_, 0u);
    // No buffer at all is fatal.
    EXPECT_EQ(Decode(nullptr, 100, 4608), Mp3Decoder::kFatalError);

    // The same decoder goes on after the failed calls above and must still decode the first frame.
    ASSERT_EQ(Decode(file_.data(), static_cast<uint32_t>(file_.size()), 1000), Mp3Decoder::kOutputFull);
    // The pending 3608 bytes are written before the cut-off frame is tried, so the call reports
    // output and a need for input together.
    EXPECT_EQ(Decode(file_.data() + consumed_, 300, 4608), Mp3Decoder::kNeedInput);
    EXPECT_EQ(produced_, 902u * 4);
    EXPECT_EQ(consumed_, 0u);
    EXPECT_EQ(decoder_->PendingFrames(), 0);
}

} // namespace
} // namespace zeplo
