/*
 * Turns MPEG audio into PCM one frame per call: libmad decodes to subband samples, the equalizer
 * may scale them, synthesis makes PCM, and the samples are rounded to 16 bits. What does not fit
 * the output stays in the synth's own PCM buffer, with pendingFrames_ counting it, and Decode
 * drains that before synthesis overwrites the buffer. Create and Destroy pair libmad's setup and
 * cleanup around one allocation.
 */
#include "formats/Mp3Decoder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <mad.h>

namespace zeplo {

// The header states the guard size as a plain number to keep mad.h out of it; this ties it to
// libmad's value.
static_assert(Mp3Decoder::kGuardBytes == MAD_BUFFER_GUARD);

struct Mp3Decoder::Mad {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

// The decoder and its libmad objects live in one allocation per track.
struct Mp3Decoder::Block {
    // Must stay the first member: the decoder below is built with its address, and Destroy casts
    // that address back to the block.
    Mad mad{};
    Mp3Decoder decoder{&mad};
};

namespace {

// A frame here is one sample per channel, not an MPEG frame: 2 bytes in mono, 4 in stereo.
constexpr int32_t BytesPerFrame(const mad_pcm& pcm) {
    return 2 * pcm.channels;
}

void StoreSample(mad_fixed_t sample, uint8_t*& output) {
    const auto value = static_cast<uint16_t>(Mp3Decoder::ConvertSample(sample));
    *output++ = static_cast<uint8_t>(value & 0xFF);
    *output++ = static_cast<uint8_t>(value >> 8);
}

void WriteSamples(const mad_pcm& pcm, uint32_t first, uint32_t count, uint8_t* output) {
    const mad_fixed_t* left = pcm.samples[0] + first;
    if (pcm.channels == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            StoreSample(left[i], output);
        }
        return;
    }
    const mad_fixed_t* right = pcm.samples[1] + first;
    for (uint32_t i = 0; i < count; ++i) {
        StoreSample(left[i], output);
        StoreSample(right[i], output);
    }
}

int32_t MapMadError(mad_error error) {
    // Tested first because its code has no high byte, the mark of libmad's recoverable errors, and
    // would otherwise come out as fatal.
    if (error == MAD_ERROR_BUFLEN) {
        return Mp3Decoder::kNeedInput;
    }
    if ((error & 0xFF00) != 0) {
        return Mp3Decoder::kRecoverableError;
    }
    return Mp3Decoder::kFatalError;
}

} // namespace

Mp3Decoder::Mp3Decoder(Mad* mad) : mad_(mad) {
    std::fill_n(subbandGains_, 32, kUnityGain);
}

Mp3Decoder* Mp3Decoder::Create() {
    auto* block = new (std::nothrow) Block;
    if (block == nullptr) {
        return nullptr;
    }
    mad_stream_init(&block->mad.stream);
    mad_frame_init(&block->mad.frame);
    mad_synth_init(&block->mad.synth);
    return &block->decoder;
}

void Mp3Decoder::Destroy(Mp3Decoder* decoder) {
    if (decoder == nullptr) {
        return;
    }
    // These free the buffers libmad allocated for itself, so they must run before the block
    // holding the pointers goes.
    mad_frame_finish(&decoder->mad_->frame);
    mad_stream_finish(&decoder->mad_->stream);
    // The decoder is the second member of its block; the block starts at its libmad objects.
    delete reinterpret_cast<Block*>(decoder->mad_);
}

double Mp3Decoder::SliderToDecibels(int32_t slider) {
    // The formula would give about 0.32 dB at 31, so the middle position is set to exactly 0;
    // positions 0 and 63 give +20 and -20 dB.
    if (slider == 31) {
        return 0.0;
    }
    return 20.0 - slider * (20.0 / 31.5);
}

int32_t Mp3Decoder::DecibelsToGain(double decibels) {
    // 18 dB is a factor of about 7.94, which with 28 fraction bits still fits an int32_t; 20 dB, a
    // factor of 10, would not.
    decibels = std::min(decibels, 18.0);
    // Truncation after adding one half is the defined rounding of the gain table; gains are positive.
    const double gain = std::pow(10.0, decibels / 20.0) * 268435456.0;
    return static_cast<int32_t>(gain + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

int16_t Mp3Decoder::ConvertSample(int32_t madSample) {
    // Round at half an output step, clip to [-1.0, 1.0), keep the top 16 bits of the 29-bit range.
    int64_t x = int64_t{madSample} + 4096;
    // An input of 1.0 (0x10000000) is clipped to 0x0FFFFFFF and becomes 32767 instead of wrapping
    // to -32768.
    x = std::clamp<int64_t>(x, -0x10000000, 0x0FFFFFFF);
    return static_cast<int16_t>(x >> 13);
}

void Mp3Decoder::SetEqualizer(const EqualizerSettings& settings) {
    const double preamp = SliderToDecibels(settings.Preamp);
    for (int32_t subband = 0; subband < 32; ++subband) {
        // Adding decibels multiplies the gains; the 18 dB cap applies to the sum of preamp and
        // band.
        subbandGains_[subband] =
            DecibelsToGain(preamp + SliderToDecibels(settings.Bands[BandOfSubband[subband]]));
    }
    equalizerOn_ = settings.Enabled;
}

void Mp3Decoder::ApplyEqualizer() {
    mad_frame& frame = mad_->frame;
    const int32_t channels = frame.header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
    const int32_t slots = MAD_NSBSAMPLES(&frame.header);
    int32_t gains[32];
    for (int32_t subband = 0; subband < 32; ++subband) {
        // Reduces the gains to 12 fraction bits, so unity becomes 4096.
        gains[subband] = (subbandGains_[subband] + 0x8000) >> 16;
    }
    for (int32_t channel = 0; channel < channels; ++channel) {
        for (int32_t slot = 0; slot < slots; ++slot) {
            mad_fixed_t* samples = frame.sbsample[channel][slot];
            for (int32_t subband = 0; subband < 32; ++subband) {
                // 16 by 12 fraction bits gives 28 again. A loud subband at a large boost would wrap
                // a 32-bit product into a click, so the product saturates instead.
                const int64_t product = int64_t{(samples[subband] + 0x800) >> 12} * gains[subband];
                samples[subband] =
                    static_cast<mad_fixed_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
            }
        }
    }
}

uint32_t Mp3Decoder::WritePending(uint8_t* output, uint32_t capacity) {
    const mad_pcm& pcm = mad_->synth.pcm;
    const uint32_t bytesPerFrame = BytesPerFrame(pcm);
    const uint32_t count = std::min<uint32_t>(pendingFrames_, capacity / bytesPerFrame);
    // The unwritten samples are the last ones in the buffer: with 1152 in all and 500 pending,
    // writing resumes at 652.
    WriteSamples(pcm, pcm.length - pendingFrames_, count, output);
    pendingFrames_ -= static_cast<int32_t>(count);
    return count * bytesPerFrame;
}

int32_t Mp3Decoder::Decode(std::span<const uint8_t> inputBytes, std::span<uint8_t> outputBytes,
                           uint32_t* consumed, uint32_t* produced) {
    const uint8_t* input = inputBytes.data();
    const auto inputLength = static_cast<uint32_t>(std::min<size_t>(inputBytes.size(), UINT32_MAX));
    uint8_t* output = outputBytes.data();
    auto capacity = static_cast<uint32_t>(std::min<size_t>(outputBytes.size(), UINT32_MAX));
    *consumed = 0;
    *produced = 0;
    // When the rest fits and there is input, the same call goes on to decode a frame into the
    // space left.
    if (pendingFrames_ != 0) {
        *produced = WritePending(output, capacity);
        if (pendingFrames_ != 0) {
            return kOutputFull;
        }
        if (inputLength == 0) {
            return kFrameDone;
        }
        output += *produced;
        capacity -= *produced;
    }

    mad_stream& stream = mad_->stream;
    mad_frame& frame = mad_->frame;
    // The input should begin at a frame header; otherwise libmad reports lost sync, which comes
    // back as kRecoverableError.
    mad_stream_buffer(&stream, input, inputLength);
    if (mad_frame_decode(&frame, &stream) != 0) {
        // consumed is still 0 here, but produced may already count pending samples written above.
        return MapMadError(stream.error);
    }
    if (equalizerOn_ != 0) {
        ApplyEqualizer();
    }
    frame.options &= ~MAD_OPTION_HALFSAMPLERATE;
    mad_synth_frame(&mad_->synth, &frame);

    const mad_pcm& pcm = mad_->synth.pcm;
    const uint32_t bytesPerFrame = BytesPerFrame(pcm);
    // Rounding down keeps channel pairs whole. With 1152 stereo samples and 4000 bytes, 1000 are
    // written and 152 stay pending; consumed covers the whole MPEG frame even so.
    const uint32_t fitting = std::min<uint32_t>(pcm.length, capacity / bytesPerFrame);
    WriteSamples(pcm, 0, fitting, output);
    *produced += fitting * bytesPerFrame;
    *consumed = static_cast<uint32_t>(stream.next_frame - input);
    pendingFrames_ = static_cast<int32_t>(pcm.length - fitting);
    return pendingFrames_ != 0 ? kOutputFull : kFrameDone;
}

} // namespace zeplo
