/*
 * Wraps another sink and delays each write until the clock has nearly caught up with the audio
 * already passed on. Begin sets the byte rate, the count and the start time that every later Write
 * measures against, so it must come first.
 */
#include "PacedSink.h"

#include <chrono>
#include <thread>

namespace zeplo {

namespace {

class PacedSink final : public AudioSink {
public:
    PacedSink(std::shared_ptr<AudioSink> inner, uint32_t leadMs)
        : inner_(std::move(inner)), leadMs_(leadMs) {}

    bool Begin(const PcmFormat& format) override {
        bytesPerSecond_ = format.AvgBytesPerSec;
        written_ = 0;
        start_ = std::chrono::steady_clock::now();
        return inner_->Begin(format);
    }

    bool Write(std::span<const uint8_t> bytes) override {
        if (bytesPerSecond_ != 0) {
            // At 176400 bytes per second, 352800 bytes written make 2000 ms; with a lead of 500
            // the next write waits until 1500 ms after the start.
            const auto playedMs = static_cast<int64_t>(written_ * 1000 / bytesPerSecond_);
            // leadMs_ is signed, so early on the difference goes negative, the target lies in the
            // past and the sleep returns at once.
            std::this_thread::sleep_until(start_ + std::chrono::milliseconds(playedMs - leadMs_));
        }
        written_ += bytes.size();
        return inner_->Write(bytes);
    }

    void End() override { inner_->End(); }
    bool Paced() const override { return true; }

private:
    std::shared_ptr<AudioSink> inner_;
    const int64_t leadMs_;
    uint64_t bytesPerSecond_ = 0;
    uint64_t written_ = 0;
    std::chrono::steady_clock::time_point start_;
};

} // namespace

std::shared_ptr<AudioSink> CreatePacedSink(std::shared_ptr<AudioSink> inner, uint32_t leadMs) {
    return std::make_shared<PacedSink>(std::move(inner), leadMs);
}

} // namespace zeplo
