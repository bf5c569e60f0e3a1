#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/acm/Codec.h"
#include "platform/acm/WaveFormat.h"

namespace zeplo {

// One conversion: the caller's source bytes in, 16-bit PCM out.
struct AcmStreamHeader {
    const uint8_t* Source;
    uint32_t SourceLength;
    uint32_t SourceUsed;
    uint8_t* Destination;
    uint32_t DestinationLength;
    uint32_t DestinationUsed;
};

// The conversion layer the WAV module uses in place of the system's audio compression manager: a format
// chunk is converted to interleaved 16-bit PCM of the same rate and channels.
class AcmStream {
public:
    // Fills target with the 16-bit PCM format (extension size 0) for the format chunk; false when the
    // layer cannot convert it.
    static bool SuggestFormat(std::span<const uint8_t> formatChunk, WaveFormatEx* target);

    // False when the chunk cannot be converted or target is not what SuggestFormat gives for it.
    bool Open(std::span<const uint8_t> formatChunk, const WaveFormatEx& target);
    void Close();
    bool IsOpen() const { return codec_ != nullptr; }

    // Source bytes to convert to fill destinationBytes of output: whole units, and at least one unit
    // while the output can take more. A block whose output does not fit is kept decoded inside the
    // stream and handed out by the next conversions.
    uint32_t SourceSizeFor(uint32_t destinationBytes) const;
    // The size of the source's conversion unit (a frame or a block); 0 while closed.
    uint32_t SourceUnitBytes() const { return codec_ ? codec_->UnitBytes() : 0; }

    // Converts as much as the destination takes. Output held back from an earlier call comes first.
    // False when the stream is not open or the header's pointers are missing.
    bool Convert(AcmStreamHeader* header);

    // True while decoded output waits for the next conversion.
    bool HasPendingOutput() const { return pendingFirst_ < pending_.size(); }

    // Drops the output held back, as after a seek.
    void Reset();

private:
    uint32_t UnitOutputBytes() const;
    uint32_t PendingBytes() const { return static_cast<uint32_t>((pending_.size() - pendingFirst_) * 2); }
    uint32_t DrainPending(uint8_t* destination, uint32_t capacity);

    std::unique_ptr<Codec> codec_;
    std::vector<int16_t> pending_;
    size_t pendingFirst_ = 0;
};

} // namespace zeplo
