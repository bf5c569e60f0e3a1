#pragma once
#include <cstdint>
#include <span>

#include "audio/EqualizerSettings.h"

namespace zeplo {

// The equalizer band (0..9) that drives each of the 32 MPEG subbands.
inline constexpr uint8_t BandOfSubband[32] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8,
                                              8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// MPEG audio frames to 16-bit little-endian PCM over libmad, with a 32-band gain equalizer applied to
// the subband samples before synthesis. A frame whose samples do not fit the caller's buffer keeps
// the rest pending; calls with input length 0 hand them out. libmad stays behind this interface.
class Mp3Decoder {
public:
    // Decode results.
    static constexpr int32_t kFrameDone = 0;         // a frame (or the pending rest) is all written
    static constexpr int32_t kNeedInput = 1;         // the input ends before a whole frame
    static constexpr int32_t kOutputFull = 2;        // samples of the frame are still pending
    static constexpr int32_t kRecoverableError = -1; // skip a byte and go on
    static constexpr int32_t kFatalError = -2;       // the decoder should be replaced

    static constexpr int32_t kUnityGain = 0x10000000; // 1.0 with 28 fraction bits
    // Zero bytes behind the end of the data that let the last frame decode.
    static constexpr uint32_t kGuardBytes = 8;

    // nullptr when memory is short.
    static Mp3Decoder* Create();
    static void Destroy(Mp3Decoder* decoder);

    // Recomputes the subband gains (stored even while the equalizer is off) and copies Enabled.
    void SetEqualizer(const EqualizerSettings& settings);

    // Decodes at most one frame from input into output (an empty input hands out pending samples).
    // consumed is the byte count from input to the
    // start of the next frame when a frame was decoded in this call; produced is the PCM bytes written.
    int32_t Decode(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                   uint32_t* produced);

    int32_t PendingFrames() const { return pendingFrames_; }
    int32_t EqualizerOn() const { return equalizerOn_; }
    int32_t SubbandGain(int32_t subband) const { return subbandGains_[subband]; }

    // Building blocks, public because their exact arithmetic is part of the output's contract.
    static double SliderToDecibels(int32_t slider);
    static int32_t DecibelsToGain(double decibels);
    static int16_t ConvertSample(int32_t madSample);

    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

private:
    struct Mad;
    struct Block;
    explicit Mp3Decoder(Mad* mad);
    ~Mp3Decoder() = default;

    uint32_t WritePending(uint8_t* output, uint32_t capacity);
    void ApplyEqualizer();

    Mad* mad_;
    int32_t equalizerOn_ = 0;
    int32_t pendingFrames_ = 0;
    int32_t subbandGains_[32];
};

} // namespace zeplo
