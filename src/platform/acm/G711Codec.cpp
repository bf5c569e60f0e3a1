/*
 * Expands A-law and mu-law bytes to 16-bit PCM by looking each one up in a table that is computed
 * once per law from the matching decode function.
 */
#include <array>

#include "platform/acm/Codec.h"

namespace zeplo {

namespace {

// The XOR undoes the inversion of alternate bits, after which a set top bit means positive: 0xD5
// becomes 0x80 and gives 8, 0x55 becomes 0 and gives -8.
int16_t DecodeALaw(uint8_t code) {
    code ^= 0x55;
    int32_t exponent = (code >> 4) & 0x07;
    int32_t mantissa = code & 0x0F;
    int32_t magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return static_cast<int16_t>((code & 0x80) ? magnitude : -magnitude);
}

// All bits are stored inverted, and here a set top bit means negative: 0xFF gives 0, 0x00 gives
// (252 << 7) - 132 = 32124, negated.
int16_t DecodeMuLaw(uint8_t code) {
    code = static_cast<uint8_t>(~code);
    int32_t exponent = (code >> 4) & 0x07;
    int32_t mantissa = code & 0x0F;
    int32_t magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>((code & 0x80) ? -magnitude : magnitude);
}

using Table = std::array<int16_t, 256>;

// Each Expand function gets its own static table, filled on first use and alive until the program
// ends, which lets a codec keep a mere reference.
template <int16_t (*Expand)(uint8_t)> const Table& ExpansionTable() {
    static const Table table = [] {
        Table t{};
        for (int32_t i = 0; i < 256; ++i) {
            t[i] = Expand(static_cast<uint8_t>(i));
        }
        return t;
    }();
    return table;
}

// A-law and mu-law: one byte per sample, expanded through a table of 256 values.
class G711Codec final : public Codec {
public:
    G711Codec(uint16_t channels, const Table& table) : Codec(channels, 1, channels), table_(table) {}

    uint32_t Decode(std::span<const uint8_t> encoded, int16_t* out) const override {
        const uint8_t* source = encoded.data();
        const auto bytes = static_cast<uint32_t>(encoded.size());
        uint32_t frames = bytes / UnitBytes();
        uint32_t samples = frames * Channels();
        for (uint32_t i = 0; i < samples; ++i) {
            out[i] = table_[source[i]];
        }
        return frames;
    }

private:
    const Table& table_;
};

} // namespace

std::unique_ptr<Codec> CreateG711Codec(const WaveFormatChunk& format) {
    uint16_t channels = format.Format.Channels;
    if (format.ContainerBits != 8 || format.Format.BlockAlign != channels) {
        return nullptr;
    }
    // Any tag other than A-law selects mu-law, so the caller must pass only these two.
    const Table& table =
        format.Tag == kWaveFormatALaw ? ExpansionTable<DecodeALaw>() : ExpansionTable<DecodeMuLaw>();
    return std::make_unique<G711Codec>(channels, table);
}

} // namespace zeplo
