#include "audio/WaveOutput.h"
#include "audio/WaveOutputShared.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/audio/AudioBackends.h"
#include "platform/thread/Tick.h"

namespace zeplo {
namespace {

int16_t ReadSample(const uint8_t* at) {
    int16_t sample;
    std::memcpy(&sample, at, sizeof sample);
    return sample;
}

void WriteSample(uint8_t* at, int32_t value) {
    const int16_t sample = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    std::memcpy(at, &sample, sizeof sample);
}

} // namespace

WaveOutput::WaveOutput() : WaveOutput(CreateSdlAudioBackend()) {}

WaveOutput::WaveOutput(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

WaveOutput::~WaveOutput() {
    Close();
}

bool WaveOutput::SetBackend(std::unique_ptr<AudioBackend> backend) {
    CountedLockGuard deviceLock(lockB_);
    if (device_ != nullptr) {
        return false;
    }
    backend_ = std::move(backend);
    return true;
}

int32_t WaveOutput::Configure(uint32_t bufferMs, int32_t bufferThread, int32_t fadeIn) {
    CountedLockGuard deviceLock(lockB_);
    if (device_ != nullptr || bufferMs < 10) {
        return 0;
    }
    bufferMs_ = bufferMs;
    bufferThread_ = bufferThread;
    fadeIn_ = fadeIn;
    return 1;
}

void WaveOutput::GetConfig(uint32_t* bufferMs, int32_t* bufferThread, int32_t* fadeIn) const {
    *bufferMs = bufferMs_;
    *bufferThread = bufferThread_;
    *fadeIn = fadeIn_;
}

int32_t WaveOutput::Open(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample) {
    bool available;
    {
        CountedLockGuard deviceLock(lockB_);
        available = backend_ != nullptr && backend_->DeviceCount() != 0;
        if (available && device_ != nullptr && format_.Channels == channels &&
            format_.SamplesPerSec == sampleRate && format_.BitsPerSample == bitsPerSample) {
            return 1;
        }
    }
    // Outside LockB: Close waits for the feeding thread, which takes LockB on every pass.
    Close();
    if (!available || !OpenDevice(channels, sampleRate, bitsPerSample)) {
        Close();
        return 0;
    }
    return 1;
}

std::string WaveOutput::LastOpenError() const {
    return backend_ != nullptr ? backend_->LastError() : std::string();
}

bool WaveOutput::OpenDevice(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample) {
    // A rate from a damaged header must not overflow the byte rate or the fade length.
    if (channels < 1 || channels > 2 || (bitsPerSample != 8 && bitsPerSample != 16) || sampleRate == 0 ||
        sampleRate > kMaxSampleRate) {
        return false;
    }
    CountedLockGuard deviceLock(lockB_);
    bufferBytes_ = 1024;
    if (sampleRate > 11025) {
        bufferBytes_ *= 2;
    }
    if (sampleRate > 22050) {
        bufferBytes_ *= 2;
    }
    if (channels > 1) {
        bufferBytes_ *= 2;
    }
    if (bitsPerSample > 8) {
        bufferBytes_ *= 2;
    }

    format_.FormatTag = kWaveFormatPcm;
    format_.Channels = static_cast<uint16_t>(channels);
    format_.SamplesPerSec = sampleRate;
    format_.AvgBytesPerSec = sampleRate * bitsPerSample * channels / 8;
    format_.BlockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    format_.BitsPerSample = static_cast<uint16_t>(bitsPerSample);

    const AudioDoneProc done = bufferThread_ != 0 ? &WaveOutput::FeedDone : &WaveOutput::DirectDone;
    for (uint32_t attempt = 1;; ++attempt) {
        AudioResult result = AudioResult::Error;
        device_ = backend_->Open(format_, done, result);
        if (device_ != nullptr) {
            break;
        }
        if (result != AudioResult::Allocated || attempt == kOpenAttempts) {
            return false;
        }
        SleepMs(kOpenRetryMs);
    }
    device_->SetVolume(volumeWord_.load());
    devicePaced_ = device_->Paced();
    paused_ = false;
    framesWritten_ = 0;

    if (!AllocateRing() || (bufferThread_ != 0 && !StartFeedThread())) {
        return false;
    }
    peakLeft_ = 0;
    peakRight_ = 0;
    if (fadeIn_ != 0) {
        ArmFadeIn();
    }
    return true;
}

bool WaveOutput::AllocateRing() {
    CountedLockGuard ringLock(lockA_);
    if (ring_ != nullptr) {
        return false;
    }
    // 64-bit: long buffering times would overflow the product in 32 bits and give a tiny ring.
    const uint64_t count =
        std::max<uint64_t>(uint64_t{bufferMs_} * format_.AvgBytesPerSec / bufferBytes_ / 1000 + 1, 2);
    if (count > UINT32_MAX / bufferBytes_) {
        return false;
    }
    ring_.reset(new (std::nothrow) WaveHeader[count]);
    ringData_.reset(new (std::nothrow) uint8_t[count * bufferBytes_]());
    if (ring_ == nullptr || ringData_ == nullptr) {
        ring_.reset();
        ringData_.reset();
        return false;
    }
    ringCount_ = static_cast<uint32_t>(count);
    for (uint32_t i = 0; i < ringCount_; ++i) {
        WaveHeader& header = ring_[i];
        header.Data = ringData_.get() + size_t{i} * bufferBytes_;
        header.BufferLength = bufferBytes_;
        // Direct mode: the completion notice finds its output here. Buffer-thread mode: bytes copied.
        if (bufferThread_ == 0) {
            header.User = reinterpret_cast<uintptr_t>(this);
            device_->Prepare(&header);
        }
    }
    writeIndex_ = 0;
    queued_ = 0;
    freeEvent_.Set();
    return true;
}

void WaveOutput::DirectDone(WaveHeader* header) {
    WaveOutput* self = OwnerOf(header);
    if (self->levelMeter_.load()) {
        self->MeasurePeaks(*header);
    }
    bool wake = false;
    {
        CountedLockGuard ringLock(self->lockA_);
        // A reset has already zeroed the count of the buffers it hands back.
        if (self->queued_.load() > 0) {
            self->queued_ -= 1;
        }
        // A decoder waiting for a full ring is woken once half of it is free, not for every buffer: it
        // then fills several in one go instead of trading a context switch per buffer with the device.
        // A device that keeps no time has nothing to run short of: the decoder waits for all of it.
        wake = self->devicePaced_.load() ? self->queued_.load() <= self->ringCount_ / 2
                                         : self->queued_.load() == 0;
    }
    // Set once LockA is free: a decoder woken while this thread still held it would block on it at
    // once, and every wake-up would cost two more thread switches.
    if (wake) {
        self->freeEvent_.Set();
    }
}

WaveHeader* WaveOutput::GetFreeBuffer() {
    for (;;) {
        {
            // The ring is looked at before any wait: the notices wake the decoder only at their mark
            // (half the ring free, or all of it), and a device that took a part of the ring early
            // may hand back less than that and sleep again.
            CountedLockGuard ringLock(lockA_);
            if (ring_ == nullptr) {
                return nullptr;
            }
            if (queued_.load() < ringCount_) {
                WaveHeader* header = &ring_[writeIndex_.load()];
                header->BufferLength = bufferBytes_;
                return header;
            }
            // Reset under LockA, where the notices count the ring down. The one at the mark sets it
            // after letting go of LockA, so its wake-up may come once the ring is full again: the
            // decoder then finds it full and waits for the next.
            freeEvent_.Reset();
        }
        freeEvent_.Wait();
    }
}

bool WaveOutput::QueueInRing(WaveHeader* header) {
    CountedLockGuard ringLock(lockA_);
    const uint32_t index = writeIndex_.load();
    if (ring_ == nullptr || header != &ring_[index]) {
        // Taken before a Reset (or a Close): its audio belongs to what the reset discarded.
        if (queued_.load() < ringCount_) {
            freeEvent_.Set();
        }
        return false;
    }
    if (queued_.fetch_add(1) + 1 >= ringCount_) {
        freeEvent_.Reset();
    }
    writeIndex_ = (index + 1) % ringCount_;
    framesWritten_ += header->BytesRecorded / format_.BlockAlign;
    return true;
}

void WaveOutput::Write(WaveHeader* header) {
    if (header == nullptr) {
        return;
    }
    if (header->BytesRecorded == 0) {
        CountedLockGuard ringLock(lockA_);
        freeEvent_.Set();
        return;
    }
    CountedLockGuard deviceLock(lockB_);
    if (device_ == nullptr) {
        return;
    }
    header->BytesRecorded = std::min(header->BytesRecorded, bufferBytes_);
    ApplyFadeIn({header->Data, header->BytesRecorded});
    if (bufferThread_ != 0) {
        header->User = 0;
        QueueInRing(header);
        return;
    }
    header->BufferLength = header->BytesRecorded;
    // Counted before the device sees it: the device may hand it back before Write returns.
    if (!QueueInRing(header) || device_->Write(header) == AudioResult::Ok) {
        return;
    }
    CountedLockGuard ringLock(lockA_);
    queued_ -= 1;
    writeIndex_ = (writeIndex_.load() + ringCount_ - 1) % ringCount_;
    framesWritten_ -= header->BytesRecorded / format_.BlockAlign;
    freeEvent_.Set();
}

void WaveOutput::Reset() {
    CountedLockGuard deviceLock(lockB_);
    if (device_ == nullptr) {
        return;
    }
    if (bufferThread_ != 0) {
        // Set with the ring emptied: a decoder that woke to a full ring would wait again.
        CountedLockGuard ringLock(lockA_);
        freeEvent_.Set();
        queued_ = 0;
        framesWritten_ = 0;
        writeIndex_ = 0;
        readIndex_ = 0;
        paused_ = true;
        framesPlayed_ = 0;
        resetCount_ += 1;
        for (uint32_t i = 0; i < ringCount_; ++i) {
            ring_[i].User = 0;
        }
    } else {
        device_->Pause();
        device_->Reset();
        {
            CountedLockGuard ringLock(lockA_);
            freeEvent_.Set();
            queued_ = 0;
            framesWritten_ = 0;
            writeIndex_ = 0;
        }
        device_->Pause();
    }
    peakLeft_ = 0;
    peakRight_ = 0;
    if (fadeIn_ != 0) {
        ArmFadeIn();
    }
}

void WaveOutput::Finish() {
    if (bufferThread_ != 0) {
        Reset();
    } else {
        Close();
    }
}

void WaveOutput::Close() {
    if (feedThread_.Started()) {
        quitEvent_.Set();
        feedThread_.Join(kWaitInfinite);
    }
    CountedLockGuard deviceLock(lockB_);
    if (device_ != nullptr) {
        Reset();
        // Device calls are never made under LockA: the audio thread may hold the device's lock while
        // its completion notice waits for LockA. Nothing is queued now, and LockB keeps it so.
        if (bufferThread_ != 0) {
            paused_ = true;
            device_->Reset();
            for (WaveHeader& header : feedHeaders_) {
                device_->Unprepare(&header);
            }
        } else {
            for (uint32_t i = 0; i < ringCount_; ++i) {
                device_->Unprepare(&ring_[i]);
            }
        }
        device_.reset();
    }
    CountedLockGuard ringLock(lockA_);
    feedEvent_.Reset();
    feedData_.reset();
    for (WaveHeader& header : feedHeaders_) {
        header = WaveHeader{};
    }
    ring_.reset();
    ringData_.reset();
    queued_ = 0;
    writeIndex_ = 0;
    format_ = PcmFormat{};
    // A decoder still waiting for a buffer wakes and finds the output closed.
    freeEvent_.Set();
}

void WaveOutput::SetPaused(int32_t paused) {
    CountedLockGuard deviceLock(lockB_);
    if (device_ == nullptr) {
        return;
    }
    if (bufferThread_ != 0) {
        paused_ = paused != 0;
    } else if (paused != 0) {
        device_->Pause();
    } else {
        device_->Restart();
    }
}

uint32_t WaveOutput::GetPosition() {
    CountedLockGuard deviceLock(lockB_);
    if (device_ == nullptr) {
        return 0;
    }
    if (bufferThread_ != 0) {
        return framesPlayed_.load();
    }
    uint64_t frames = 0;
    device_->GetPosition(frames);
    return static_cast<uint32_t>(frames);
}

int32_t WaveOutput::IsDrained() {
    return GetPosition() >= framesWritten_.load() ? 1 : 0;
}

uint32_t WaveOutput::GetQueuedFrames() {
    const uint32_t position = GetPosition();
    const uint32_t written = framesWritten_.load();
    return written > position ? written - position : 0;
}

void WaveOutput::GetBufferStatus(uint32_t* totalBytes, uint32_t* queuedBytes) {
    CountedLockGuard ringLock(lockA_);
    if (ring_ == nullptr) {
        *totalBytes = 0;
        *queuedBytes = 0;
        return;
    }
    *totalBytes = ringCount_ * bufferBytes_;
    *queuedBytes = queued_.load() * bufferBytes_;
}

void WaveOutput::SetVolume(uint32_t level) {
    volumeWord_ = (level & 0xFF) * 257;
    CountedLockGuard deviceLock(lockB_);
    if (device_ != nullptr) {
        device_->SetVolume(volumeWord_.load());
    }
}

uint32_t WaveOutput::GetVolume() {
    CountedLockGuard deviceLock(lockB_);
    if (device_ == nullptr) {
        return 0;
    }
    uint32_t word = 0;
    if (device_->GetVolume(word) == AudioResult::Ok) {
        volumeWord_ = word;
    }
    return (volumeWord_.load() / 257) & 0xFF;
}

void WaveOutput::MeasurePeaks(const WaveHeader& header) {
    const uint32_t channels = format_.Channels;
    if (channels == 0) {
        return;
    }
    int32_t largest[2];
    if (format_.BitsPerSample == 8) {
        largest[0] = largest[1] = 128;
        for (uint32_t i = 0; i < header.BufferLength; ++i) {
            int32_t& peak = largest[channels == 2 ? i % 2 : 0];
            peak = std::max<int32_t>(peak, header.Data[i]);
        }
        largest[0] = (largest[0] * 100 - 12800) / 127;
        largest[1] = (largest[1] * 100 - 12800) / 127;
    } else {
        largest[0] = largest[1] = 0;
        for (uint32_t i = 0; i + 1 < header.BufferLength; i += 2) {
            int32_t& peak = largest[channels == 2 ? (i / 2) % 2 : 0];
            peak = std::max<int32_t>(peak, ReadSample(header.Data + i));
        }
        largest[0] = largest[0] * 100 / 32767;
        largest[1] = largest[1] * 100 / 32767;
    }
    peakLeft_ = largest[0];
    peakRight_ = channels == 2 ? largest[1] : largest[0];
}

void WaveOutput::ArmFadeIn() {
    fadeGain_ = 0;
    const uint32_t frames = format_.SamplesPerSec * kFadeInMs / 1000;
    fadeFramesLeft_ = frames;
    fadeStep_ = frames == 0 ? 0 : static_cast<int32_t>(1.0 / frames * 65536.0) + 1;
}

void WaveOutput::ApplyFadeIn(std::span<uint8_t> samples) {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    const uint32_t frameBytes = format_.BlockAlign;
    if (fadeFramesLeft_.load() == 0 || frameBytes == 0) {
        return;
    }
    const bool eightBit = format_.BitsPerSample == 8;
    const uint32_t frames = bytes / frameBytes;
    for (uint32_t frame = 0; frame < frames && fadeFramesLeft_.load() > 0; ++frame) {
        uint8_t* at = data + size_t{frame} * frameBytes;
        for (uint32_t channel = 0; channel < format_.Channels; ++channel) {
            if (eightBit) {
                at[channel] = static_cast<uint8_t>((((at[channel] - 128) * fadeGain_) >> 16) + 128);
            } else {
                uint8_t* sample = at + channel * 2;
                WriteSample(sample, (ReadSample(sample) * fadeGain_) >> 16);
            }
        }
        fadeGain_ += fadeStep_;
        fadeFramesLeft_ -= 1;
        if (fadeGain_ >= 65536) {
            fadeFramesLeft_ = 0;
        }
    }
}

void WaveOutput::ApplyGain(std::span<uint8_t> samples, int32_t gain) const {
    uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    if (gain == kUnityGain) {
        return;
    }
    if (format_.BitsPerSample == 16) {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            const int64_t scaled = (int64_t{ReadSample(data + i)} * gain) >> 8;
            WriteSample(data + i, static_cast<int32_t>(std::clamp<int64_t>(scaled, -32768, 32767)));
        }
        return;
    }
    for (uint32_t i = 0; i < bytes; ++i) {
        const int64_t scaled = ((int64_t{data[i]} - 128) * gain >> 8) + 128;
        data[i] = static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
    }
}

uint32_t WaveOutput::CountSilence(int32_t fromStart, std::span<const uint8_t> samples) const {
    const uint8_t* const data = samples.data();
    const auto bytes = static_cast<uint32_t>(samples.size());
    const uint32_t frameBytes = format_.Channels * format_.BitsPerSample / 8u;
    if (frameBytes == 0) {
        return 0;
    }
    const uint32_t frames = bytes / frameBytes;
    auto silent = [&](uint32_t frame) {
        const uint8_t* at = data + size_t{frame} * frameBytes;
        for (uint32_t channel = 0; channel < format_.Channels; ++channel) {
            if (format_.BitsPerSample == 8 ? at[channel] != 128
                                           : std::abs(ReadSample(at + channel * 2)) > 16) {
                return false;
            }
        }
        return true;
    };
    uint32_t count = 0;
    while (count < frames && silent(fromStart != 0 ? count : frames - 1 - count)) {
        ++count;
    }
    return count * frameBytes;
}

} // namespace zeplo
