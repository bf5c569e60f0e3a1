/*
 * Picks a codec for a wave format chunk and moves source bytes through it into the caller's PCM
 * buffer. Convert first hands out samples held in pending_, then decodes whole units straight into
 * the destination, and last decodes one unit into pending_ when only part of its output may fit.
 * SourceSizeFor subtracts the same held samples, so its answer holds only until the next Convert
 * or Reset.
 */
#include "platform/acm/AcmStream.h"

#include <algorithm>
#include <cstring>

namespace zeplo {

namespace {

std::unique_ptr<Codec> CodecFor(std::span<const uint8_t> formatChunk, WaveFormatChunk* format) {
    if (!ReadWaveFormat(formatChunk, format)) {
        return nullptr;
    }
    return CreateCodec(*format);
}

WaveFormatEx PcmTarget(const WaveFormatEx& source) {
    WaveFormatEx target{};
    target.FormatTag = kWaveFormatPcm;
    target.Channels = source.Channels;
    target.SamplesPerSec = source.SamplesPerSec;
    target.BitsPerSample = 16;
    target.BlockAlign = static_cast<uint16_t>(source.Channels * 2);
    target.AvgBytesPerSec = source.SamplesPerSec * target.BlockAlign;
    target.ExtraSize = 0;
    return target;
}

} // namespace

// Builds a codec and discards it, so a format is accepted here by the same test that Open applies.
bool AcmStream::SuggestFormat(std::span<const uint8_t> formatChunk, WaveFormatEx* target) {
    WaveFormatChunk format;
    if (!CodecFor(formatChunk, &format)) {
        return false;
    }
    *target = PcmTarget(format.Format);
    return true;
}

bool AcmStream::Open(std::span<const uint8_t> formatChunk, const WaveFormatEx& target) {
    // Closing first means a failed Open leaves the stream closed, not on its former codec.
    Close();
    WaveFormatChunk format;
    std::unique_ptr<Codec> codec = CodecFor(formatChunk, &format);
    if (!codec) {
        return false;
    }
    WaveFormatEx expected = PcmTarget(format.Format);
    // The bytewise comparison is valid because the struct is packed to 18 bytes without padding;
    // it covers every field, ExtraSize included.
    if (std::memcmp(&expected, &target, sizeof(target)) != 0) {
        return false;
    }
    codec_ = std::move(codec);
    return true;
}

void AcmStream::Close() {
    codec_.reset();
    Reset();
}

void AcmStream::Reset() {
    pending_.clear();
    pendingFirst_ = 0;
}

// Needs an open stream: codec_ is dereferenced unchecked, so callers test it first.
uint32_t AcmStream::UnitOutputBytes() const {
    return codec_->UnitFrames() * codec_->Channels() * 2;
}

uint32_t AcmStream::SourceSizeFor(uint32_t destinationBytes) const {
    if (!codec_ || PendingBytes() >= destinationBytes) {
        return 0;
    }
    uint32_t wanted = destinationBytes - PendingBytes();
    // Rounds down: a mono IMA block of 256 bytes gives 505 frames or 1010 bytes, so 4096 wanted
    // bytes ask for 4 blocks.
    uint32_t units = wanted / UnitOutputBytes();
    if (units == 0 && !codec_->WholeUnitsOnly()) {
        units = 1;
    }
    uint64_t bytes = static_cast<uint64_t>(units) * codec_->UnitBytes();
    // On overflow, the largest multiple of the unit size that fits 32 bits, so the answer still
    // ends on a unit boundary.
    return bytes > UINT32_MAX ? UINT32_MAX - UINT32_MAX % codec_->UnitBytes() : static_cast<uint32_t>(bytes);
}

// Copies whole samples only; pendingFirst_ counts samples, not bytes.
uint32_t AcmStream::DrainPending(uint8_t* destination, uint32_t capacity) {
    uint32_t samples = std::min<uint32_t>(capacity / 2, PendingBytes() / 2);
    if (samples > 0) {
        std::memcpy(destination, pending_.data() + pendingFirst_, samples * 2);
        pendingFirst_ += samples;
    }
    if (!HasPendingOutput()) {
        Reset();
    }
    return samples * 2;
}

bool AcmStream::Convert(AcmStreamHeader* header) {
    if (!codec_ || !header || (header->SourceLength > 0 && !header->Source) ||
        (header->DestinationLength > 0 && !header->Destination)) {
        return false;
    }
    // Output is whole sample frames, so a frame is never split between two buffers.
    uint32_t frameBytes = codec_->Channels() * 2u;
    // With stereo a destination of 10 bytes is used as 8.
    uint32_t capacity = header->DestinationLength - header->DestinationLength % frameBytes;
    header->SourceUsed = 0;
    header->DestinationUsed = DrainPending(header->Destination, capacity);
    uint32_t unitBytes = codec_->UnitBytes();
    uint32_t unitOutput = UnitOutputBytes();
    uint32_t space = capacity - header->DestinationUsed;
    // While held samples remain, no source may be consumed, or newer audio would overtake them.
    if (HasPendingOutput() || space < frameBytes) {
        return true;
    }

    // Whole units whose output fits go straight into the destination.
    uint32_t units = std::min(header->SourceLength / unitBytes, space / unitOutput);
    if (units > 0) {
        uint32_t frames =
            codec_->Decode({header->Source, units * unitBytes},
                           reinterpret_cast<int16_t*>(header->Destination + header->DestinationUsed));
        header->SourceUsed = units * unitBytes;
        header->DestinationUsed += frames * frameBytes;
        space = capacity - header->DestinationUsed;
    }

    // One more unit (or a block codec's shortened last block) decodes into the held-back output.
    uint32_t left = header->SourceLength - header->SourceUsed;
    uint32_t take = std::min(left, unitBytes);
    // A sample codec's trailing partial frame stays out of SourceUsed, so the caller can tell it
    // was not consumed.
    if (take == 0 || space < frameBytes || (take < unitBytes && codec_->WholeUnitsOnly())) {
        return true;
    }
    // Decode needs room for a full unit, so the buffer is sized for one and then cut to the frames
    // really written; a short block would otherwise leave stale samples at its end.
    pending_.resize(codec_->UnitFrames() * codec_->Channels());
    uint32_t frames = codec_->Decode({header->Source + header->SourceUsed, take}, pending_.data());
    pending_.resize(frames * codec_->Channels());
    pendingFirst_ = 0;
    header->SourceUsed += take;
    header->DestinationUsed += DrainPending(header->Destination + header->DestinationUsed, space);
    return true;
}

} // namespace zeplo
