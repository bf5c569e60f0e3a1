#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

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

    bool Write(std::span<const uint8_t> data) override { return WriteAll({&data, 1}); }

    // Through the file's descriptor, the pieces in one system call: whatever stdio holds (the header)
    // goes out first.
    bool WriteAll(std::span<const std::span<const uint8_t>> pieces) override {
        const int fd = fileno(file_);
        if (fd < 0 || std::fflush(file_) != 0) {
            return false;
        }
        bool written = true;
        for (size_t first = 0; first < pieces.size() && written; first += kMostPieces) {
            const size_t count = std::min(pieces.size() - first, kMostPieces);
            written = WriteGathered(fd, pieces.subspan(first, count));
        }
        return written;
    }

    // Rewrites the header with the sizes so far; an unseekable output (a pipe) keeps the first one.
    void End() override {
        if (!started_) {
            return;
        }
        uint8_t header[kWaveHeaderBytes];
        BuildHeader(header, format_, dataBytes_);
        const int fd = fileno(file_);
        if (std::fflush(file_) == 0 && fd >= 0) {
            // In place, leaving the file's position where the data ends.
            [[maybe_unused]] const ssize_t rewritten = pwrite(fd, header, sizeof header, 0);
        }
    }

private:
    static constexpr uint32_t kMaxData = 0xFFFFFFFFu - kWaveHeaderBytes;
    static constexpr size_t kMostPieces = 64;

    // All of the pieces, however the system call splits them.
    bool WriteGathered(int fd, std::span<const std::span<const uint8_t>> pieces) {
        std::array<iovec, kMostPieces> vectors;
        size_t bytes = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            vectors[i] = {const_cast<uint8_t*>(pieces[i].data()), pieces[i].size()};
            bytes += pieces[i].size();
        }
        iovec* next = vectors.data();
        size_t left = pieces.size();
        while (left > 0) {
            const ssize_t done = writev(fd, next, static_cast<int>(left));
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            auto rest = static_cast<size_t>(done);
            while (left > 0 && rest >= next->iov_len) {
                rest -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0 && done == 0) {
                return false; // nothing taken: the output is full or gone
            }
            if (left > 0) {
                next->iov_base = static_cast<uint8_t*>(next->iov_base) + rest;
                next->iov_len -= rest;
            }
        }
        // RIFF sizes are 32-bit: a longer file keeps its data but states the largest size.
        const uint64_t total = uint64_t{dataBytes_} + bytes;
        dataBytes_ = total > kMaxData ? kMaxData : static_cast<uint32_t>(total);
        return true;
    }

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
