#include <algorithm>

#include "platform/audio/AudioBackends.h"

namespace zeplo {
namespace {

constexpr uint32_t kWaveHeaderBytes = 44;

void PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
    PutU16(at, value & 0xFFFF);
    PutU16(at + 2, value >> 16);
}

void PutTag(uint8_t* at, const char (&tag)[5]) {
    std::copy_n(tag, 4, at);
}

// The canonical 44-byte header: RIFF, a 16-byte fmt chunk, then the data chunk.
void BuildHeader(uint8_t* header, const PcmFormat& format, uint32_t dataBytes) {
    PutTag(header, "RIFF");
    PutU32(header + 4, kWaveHeaderBytes - 8 + dataBytes);
    PutTag(header + 8, "WAVE");
    PutTag(header + 12, "fmt ");
    PutU32(header + 16, 16);
    PutU16(header + 20, format.FormatTag);
    PutU16(header + 22, format.Channels);
    PutU32(header + 24, format.SamplesPerSec);
    PutU32(header + 28, format.AvgBytesPerSec);
    PutU16(header + 32, format.BlockAlign);
    PutU16(header + 34, format.BitsPerSample);
    PutTag(header + 36, "data");
    PutU32(header + 40, dataBytes);
}

bool SameFormat(const PcmFormat& a, const PcmFormat& b) {
    return a.Channels == b.Channels && a.SamplesPerSec == b.SamplesPerSec &&
           a.BitsPerSample == b.BitsPerSample;
}

class WaveFileSink final : public AudioSink {
public:
    explicit WaveFileSink(std::FILE* file) : file_(file) {}

    bool Begin(const PcmFormat& format) override {
        if (file_ == nullptr) {
            return false;
        }
        if (started_) {
            return SameFormat(format, format_);
        }
        uint8_t header[kWaveHeaderBytes];
        BuildHeader(header, format, 0);
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
            return false;
        }
        format_ = format;
        started_ = true;
        return true;
    }

    bool Write(std::span<const uint8_t> data) override {
        const auto bytes = static_cast<uint32_t>(data.size());
        if (std::fwrite(data.data(), 1, bytes, file_) != bytes) {
            return false;
        }
        // RIFF sizes are 32-bit: a longer file keeps its data but states the largest size.
        dataBytes_ = bytes > kMaxData - dataBytes_ ? kMaxData : dataBytes_ + bytes;
        return true;
    }

    // Rewrites the header with the sizes so far; an unseekable output (a pipe) keeps the first one.
    void End() override {
        if (!started_) {
            return;
        }
        const long end = std::ftell(file_);
        uint8_t header[kWaveHeaderBytes];
        BuildHeader(header, format_, dataBytes_);
        if (end >= 0 && std::fseek(file_, 0, SEEK_SET) == 0) {
            std::fwrite(header, 1, sizeof header, file_);
            std::fseek(file_, end, SEEK_SET);
        }
        std::fflush(file_);
    }

private:
    static constexpr uint32_t kMaxData = 0xFFFFFFFFu - kWaveHeaderBytes;

    std::FILE* const file_;
    PcmFormat format_{};
    bool started_ = false;
    uint32_t dataBytes_ = 0;
};

} // namespace

std::shared_ptr<AudioSink> CreateWaveFileSink(std::FILE* file) {
    return std::make_shared<WaveFileSink>(file);
}

} // namespace zeplo
