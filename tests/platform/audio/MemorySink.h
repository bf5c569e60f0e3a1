#pragma once
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio/AudioBackends.h"

namespace zeplo::test {

// Keeps every byte the unpaced file device plays and counts its opens and closes. The device's thread
// writes while the test reads, so every access takes the lock.
class MemorySink : public AudioSink {
public:
    bool Begin(const PcmFormat& format) override {
        std::lock_guard lock(mutex_);
        format_ = format;
        ++begins_;
        return true;
    }
    bool Write(std::span<const uint8_t> data) override {
        std::lock_guard lock(mutex_);
        pcm_.insert(pcm_.end(), data.begin(), data.end());
        return true;
    }
    void End() override {
        std::lock_guard lock(mutex_);
        ++ends_;
    }

    std::vector<uint8_t> Pcm() const {
        std::lock_guard lock(mutex_);
        return pcm_;
    }
    // The bytes as 16-bit samples.
    std::vector<int16_t> Samples() const {
        std::lock_guard lock(mutex_);
        std::vector<int16_t> samples(pcm_.size() / 2);
        std::memcpy(samples.data(), pcm_.data(), samples.size() * 2);
        return samples;
    }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return pcm_.size();
    }
    PcmFormat Format() const {
        std::lock_guard lock(mutex_);
        return format_;
    }
    int Begins() const {
        std::lock_guard lock(mutex_);
        return begins_;
    }
    int Ends() const {
        std::lock_guard lock(mutex_);
        return ends_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> pcm_;
    PcmFormat format_{};
    int begins_ = 0;
    int ends_ = 0;
};

} // namespace zeplo::test
