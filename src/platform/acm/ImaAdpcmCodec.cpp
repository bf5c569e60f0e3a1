/*
 * Decodes IMA ADPCM blocks to interleaved 16-bit PCM. Each block header restarts the predictor of
 * every channel, and from there each nibble moves the sample by a fraction of the current step and
 * then adjusts the step for the next one. The factory admits only block sizes made of headers and
 * whole groups, which makes the frame count per block exact.
 */
#include <algorithm>

#include "platform/acm/Codec.h"

namespace zeplo {

namespace {

constexpr int16_t kStepSizes[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the whole nibble; the sign bit makes no difference, so both halves are equal. Small
// differences shrink the step slowly, large ones raise it fast.
constexpr int8_t kIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
    int32_t Sample;
    int32_t Index;

    // Bits 2, 1 and 0 add the step, its half and its quarter to a base of one eighth; bit 3 is the
    // sign. From sample 0 and index 0 (step 7), nibble 7 gives 0 + 7 + 3 + 1 = 11 and moves the
    // index to 8, where the step is 16.
    int16_t Expand(uint8_t nibble) {
        int32_t step = kStepSizes[Index];
        int32_t diff = step >> 3;
        if (nibble & 4) {
            diff += step;
        }
        if (nibble & 2) {
            diff += step >> 1;
        }
        if (nibble & 1) {
            diff += step >> 2;
        }
        Sample = std::clamp(nibble & 8 ? Sample - diff : Sample + diff, -32768, 32767);
        // The clamp keeps the next lookup inside the 89 steps.
        Index = std::clamp(Index + kIndexSteps[nibble], 0, 88);
        return static_cast<int16_t>(Sample);
    }
};

// IMA ADPCM as RIFF files carry it: per channel a 4-byte header (first sample, step index), then
// groups of 4 bytes per channel in turn, each byte two samples, low nibble first.
class ImaAdpcmCodec final : public BlockCodec {
public:
    ImaAdpcmCodec(uint16_t channels, uint32_t blockAlign, uint32_t framesPerBlock)
        : BlockCodec(blockAlign, framesPerBlock, channels) {}

private:
    uint32_t DecodeBlock(std::span<const uint8_t> blockBytes, int16_t* out) const override {
        const uint8_t* block = blockBytes.data();
        const auto bytes = static_cast<uint32_t>(blockBytes.size());
        uint32_t channels = Channels();
        if (channels == 0 || bytes < 4 * channels) {
            return 0;
        }
        // Two states suffice because CreateCodec admits at most two channels.
        ImaChannel state[2];
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* header = block + 4 * c;
            state[c].Sample = static_cast<int16_t>(header[0] | (header[1] << 8));
            // The index comes straight from the data, so it is capped before it can reach the
            // table.
            state[c].Index = std::min<int32_t>(header[2], 88);
            out[c] = static_cast<int16_t>(state[c].Sample);
        }
        // Only whole groups of 4 bytes per channel count; a shortened block ends at its last group.
        uint32_t groups = (bytes - 4 * channels) / (4 * channels);
        // Keeps the output within UnitFrames(): one frame from the header and eight from each
        // group.
        groups = std::min(groups, (UnitFrames() - 1) / 8);
        const uint8_t* data = block + 4 * channels;
        for (uint32_t g = 0; g < groups; ++g) {
            for (uint32_t c = 0; c < channels; ++c) {
                // Frame 0 came from the header, hence the 1. In stereo, group 1 of channel 1
                // starts at out[(1 + 8) * 2 + 1], which is out[19], and its samples lie two apart.
                int16_t* target = out + (1 + g * 8) * channels + c;
                for (uint32_t b = 0; b < 4; ++b) {
                    // The data pointer runs on across channels, so the loops must keep this
                    // nesting to match the stored order.
                    uint8_t byte = *data++;
                    target[(2 * b) * channels] = state[c].Expand(byte & 0x0F);
                    target[(2 * b + 1) * channels] = state[c].Expand(byte >> 4);
                }
            }
        }
        return 1 + groups * 8;
    }
};

} // namespace

std::unique_ptr<Codec> CreateImaAdpcmCodec(const WaveFormatChunk& format) {
    uint32_t channels = format.Format.Channels;
    uint32_t blockAlign = format.Format.BlockAlign;
    if (format.ContainerBits != 4 || blockAlign <= 4 * channels ||
        (blockAlign - 4 * channels) % (4 * channels)) {
        return nullptr;
    }
    // Two samples per payload byte, shared among the channels, plus the header's frame: a stereo
    // block of 2048 bytes holds 2040 * 2 / 2 + 1 = 2041 frames.
    uint32_t framesPerBlock = (blockAlign - 4 * channels) * 2 / channels + 1;
    return std::make_unique<ImaAdpcmCodec>(static_cast<uint16_t>(channels), blockAlign, framesPerBlock);
}

} // namespace zeplo
