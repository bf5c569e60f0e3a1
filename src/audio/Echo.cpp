/*
 * Mixes a delayed copy of the sound into PCM buffers in place, using a ring of samples as the
 * delay line. Prepare sizes the ring from format and settings, and Process sends each sample
 * through Step, which reads the old value and stores a new one. Without a ring the sound passes
 * unchanged. Set and Process share the ring under the lock, which Set takes again through
 * ReleaseRing and Prepare, so it must be re-enterable by its owner.
 */
#include "audio/Echo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zeplo {

void Echo::Prepare(uint32_t channels, uint32_t sampleRate) {
    CountedLockGuard guard(lock_);
    channels_ = channels;
    sampleRate_ = sampleRate;
    ring_.reset();
    ringLength_ = 0;
    // A negative delay would make a negative line; it counts as no echo, like a zero one.
    if (channels == 0 || sampleRate == 0 || enabled_ == 0 || levelPercent_ == 0 || delayMs_ <= 0) {
        return;
    }
    // Counted in samples across the channels, so stereo stays aligned: 100 ms at 44100 Hz is 2 *
    // 4410 = 8820.
    uint64_t delay = uint64_t{channels} * (uint64_t{sampleRate} * static_cast<uint32_t>(delayMs_) / 1000);
    if ((delay & 1) != 0) {
        // Stereo counts are even and skip this. In mono, 200 ms at 11025 Hz gives 2205, which
        // becomes 2192 + 1 = 2193.
        delay = (delay & ~uint64_t{15}) + 1;
    }
    const uint64_t length = delay + 1;
    // The ring's length and indices are 32 bits wide.
    if (delay == 0 || length > UINT32_MAX) {
        return;
    }
    // The ring starts zeroed, so silence is mixed in until the first delay has passed. A failed
    // allocation only costs the echo.
    ring_.reset(new (std::nothrow) int32_t[length]());
    if (ring_ == nullptr) {
        return;
    }
    ringLength_ = static_cast<uint32_t>(length);
    // The read side trails the write side by the whole delay.
    writeIndex_ = 0;
    // In a ring of delay + 1 entries, the slot after the one being written holds the sample from
    // exactly delay steps ago.
    readIndex_ = 1;
}

int32_t Echo::Step(int32_t sample) {
    // The single echo stores the input, so a sound returns once. The repeating one stores the
    // output further down, so each return feeds the next: at 20 percent, 10000 comes back as 2000,
    // then 400.
    if (mode_ == Mode::Single) {
        ring_[writeIndex_] = sample;
        writeIndex_ = writeIndex_ + 1 == ringLength_ ? 0 : writeIndex_ + 1;
    }
    const int64_t echoed = int64_t{ring_[readIndex_]} * levelPercent_ / 100;
    // Clamped before it is stored as well, so the feedback cannot grow beyond 16 bits.
    const int32_t out = static_cast<int32_t>(std::clamp<int64_t>(sample + echoed, -32768, 32767));
    readIndex_ = readIndex_ + 1 == ringLength_ ? 0 : readIndex_ + 1;
    if (mode_ == Mode::Repeating) {
        ring_[writeIndex_] = out;
        writeIndex_ = writeIndex_ + 1 == ringLength_ ? 0 : writeIndex_ + 1;
    }
    return out;
}

void Echo::Process(uint32_t bitsPerSample, std::span<uint8_t> samples) {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    // Off, it takes no lock: the flag alone is read (a change applies from the next buffer).
    if (enabled_.load(std::memory_order_relaxed) == 0) {
        return;
    }
    CountedLockGuard guard(lock_);
    if (enabled_ == 0 || channels_ == 0 || sampleRate_ == 0 || delayMs_ == 0 || levelPercent_ == 0 ||
        ring_ == nullptr) {
        return;
    }
    if (bitsPerSample == 16) {
        // An odd last byte is left as it is.
        for (uint32_t at = 0; at + 1 < bytes; at += 2) {
            int16_t sample;
            std::memcpy(&sample, data + at, 2);
            sample = static_cast<int16_t>(Step(sample));
            std::memcpy(data + at, &sample, 2);
        }
        return;
    }
    for (uint32_t at = 0; at < bytes; ++at) {
        // Bytes are widened to the 16-bit range for Step; its clamp guarantees that the way back
        // lands in 0..255.
        data[at] = static_cast<uint8_t>((Step((data[at] - 128) * 256) >> 8) + 128);
    }
}

void Echo::Clear() {
    CountedLockGuard guard(lock_);
    if (ring_ != nullptr) {
        // Both indices may stay where they are, as their distance alone sets the delay.
        std::fill_n(ring_.get(), ringLength_, 0);
    }
}

void Echo::ReleaseRing() {
    CountedLockGuard guard(lock_);
    ring_.reset();
    ringLength_ = 0;
}

void Echo::Set(const EffectSettings& settings) {
    CountedLockGuard guard(lock_);
    ReleaseRing();
    enabled_ = settings.Enabled;
    delayMs_ = settings.Param1;
    levelPercent_ = settings.Param2;
    // Comes after the new values are stored, because it reads them. Before the first playback the
    // format is zero, so no ring is made and the settings wait for the next Prepare.
    Prepare(channels_, sampleRate_);
}

void Echo::Get(EffectSettings& settings) const {
    CountedLockGuard guard(lock_);
    settings.Enabled = enabled_;
    settings.Param1 = delayMs_;
    settings.Param2 = levelPercent_;
}

} // namespace zeplo
