// The buffer-thread mode of the wave output: a time-critical thread keeps a few small device buffers
// in flight, copied from the ring, or silence while the ring is empty or paused, so the device never
// runs dry and can stay open between tracks.
#include <algorithm>
#include <cstring>
#include <new>

#include "audio/WaveOutput.h"
#include "audio/WaveOutputShared.h"
#include "platform/audio/AudioBackends.h"

namespace zeplo {

bool WaveOutput::StartFeedThread() {
    {
        CountedLockGuard ringLock(lockA_);
        if (feedData_ != nullptr) {
            return false;
        }
        uint32_t size = format_.SamplesPerSec < 11026 ? 512 : 1024;
        if (format_.SamplesPerSec > 22050) {
            size *= 2;
        }
        if (format_.BitsPerSample > 8) {
            size *= 2;
        }
        size *= format_.Channels;
        feedData_.reset(new (std::nothrow) uint8_t[size_t{size} * kFeedBufferCount]);
        if (feedData_ == nullptr) {
            return false;
        }
        // Silence of the format: 8-bit samples are unsigned, so silence is 0x80, not 0.
        std::memset(feedData_.get(), SilenceByte(format_.BitsPerSample), size_t{size} * kFeedBufferCount);
        for (uint32_t i = 0; i < kFeedBufferCount; ++i) {
            WaveHeader& header = feedHeaders_[i];
            header = WaveHeader{};
            header.Data = feedData_.get() + size_t{i} * size;
            header.BufferLength = size;
            header.User = reinterpret_cast<uintptr_t>(this);
            device_->Prepare(&header);
            feedSilent_[i] = true;
        }
        feedIndex_ = 0;
        readIndex_ = 0;
        freeFeedBuffers_ = static_cast<int32_t>(kFeedBufferCount);
        framesPlayed_ = 0;
        feedEvent_.Set();
        quitEvent_.Reset();
    }
    // Only this thread runs at real-time priority: Linux grants it to privileged processes alone, and
    // the engine sets its decoder thread's priority itself.
    return feedThread_.Start([this] { return FeedLoop(); }, kThreadPriorityTimeCritical);
}

uint32_t WaveOutput::FeedLoop() {
    Event* const events[] = {&quitEvent_, &feedEvent_};
    while (Event::WaitAny(events) == 1) {
        FeedOneBuffer();
    }
    EndAudioThread();
    return 0;
}

void WaveOutput::FeedOneBuffer() {
    // A hand-back counts its buffer before it sets the event, so its wake-up may come after this thread
    // has already taken that buffer: with none free, the event is cleared and the thread waits again.
    // (Writing anyway would fill a buffer the device still holds and lose the ring audio copied in.)
    if (freeFeedBuffers_.load() <= 0) {
        feedEvent_.Reset();
        if (freeFeedBuffers_.load() <= 0) {
            return;
        }
    }
    if (freeFeedBuffers_.fetch_sub(1) == 1) {
        feedEvent_.Reset();
        // A buffer that came back between the decrement and the reset must not be slept through.
        if (freeFeedBuffers_.load() > 0) {
            feedEvent_.Set();
        }
    }
    CountedLockGuard deviceLock(lockB_);
    WaveHeader& feed = feedHeaders_[feedIndex_];
    bool& silent = feedSilent_[feedIndex_];
    feed.BytesRecorded = 0;
    uint32_t frames = 0;
    while (feed.BytesRecorded < feed.BufferLength) {
        if (queued_.load() == 0 || paused_.load()) {
            // A buffer already all silence is left as it is; anything else gets its rest silenced.
            if (!silent) {
                if (feed.BytesRecorded == 0) {
                    silent = true;
                }
                std::memset(feed.Data + feed.BytesRecorded, SilenceByte(format_.BitsPerSample),
                            feed.BufferLength - feed.BytesRecorded);
            }
            feed.BytesRecorded = feed.BufferLength;
            break;
        }
        CountedLockGuard ringLock(lockA_);
        WaveHeader& source = ring_[readIndex_];
        const uint32_t copied = static_cast<uint32_t>(source.User);
        const uint32_t take = std::min(feed.BufferLength - feed.BytesRecorded, source.BytesRecorded - copied);
        std::memcpy(feed.Data + feed.BytesRecorded, source.Data + copied, take);
        feed.BytesRecorded += take;
        source.User = copied + take;
        silent = false;
        frames += take / format_.BlockAlign;
        if (source.User >= source.BytesRecorded) {
            source.User = 0;
            readIndex_ = (readIndex_ + 1) % ringCount_;
            queued_ -= 1;
            freeEvent_.Set();
        }
    }
    feedFrames_[feedIndex_] = frames;
    feedResetCount_[feedIndex_] = resetCount_.load();
    device_->Write(&feed);
    feedIndex_ = (feedIndex_ + 1) % kFeedBufferCount;
}

void WaveOutput::FeedDone(WaveHeader* header) {
    WaveOutput* self = OwnerOf(header);
    if (self->levelMeter_.load()) {
        self->MeasurePeaks(*header);
    }
    // Counted when heard, not when copied: a drain then waits for the device as well.
    const auto index = static_cast<size_t>(header - self->feedHeaders_);
    if (index < kFeedBufferCount && self->feedResetCount_[index].load() == self->resetCount_.load()) {
        self->framesPlayed_ += self->feedFrames_[index].exchange(0);
    }
    self->freeFeedBuffers_.fetch_add(1);
    self->feedEvent_.Set();
}

} // namespace zeplo
