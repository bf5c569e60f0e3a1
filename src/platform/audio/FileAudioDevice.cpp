#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackends.h"
#include "platform/audio/VolumeScaling.h"

namespace zeplo {
namespace {

// Writes the queued buffers to the sink while the device is not paused, then hands each back. A sink
// that keeps time is written from a thread of its own, one buffer at a time, woken for half of the
// prepared buffers: its writes last as long as the audio, which no caller may wait for. A sink that
// takes everything at once is written on the caller's thread, once the whole ring is queued (or a
// position query, a restart or the end wants the rest now), in as few calls as the sink takes: handing
// the buffers to a thread of the device's would cost two thread switches for a write of microseconds,
// and a wake-up across processors more. Its notices then come from inside Write, Restart or
// GetPosition, which the wave output allows (it counts a buffer before the device sees it).
class FileAudioDevice final : public AudioDevice {
public:
    FileAudioDevice(const PcmFormat& format, AudioDoneProc done, std::shared_ptr<AudioSink> sink)
        : format_(format), done_(done), sink_(std::move(sink)) {
        if (sink_->Paced()) {
            worker_ = std::thread([this] { Run(); });
        }
    }

    ~FileAudioDevice() override {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                quit_ = true;
            }
            wake_.notify_all();
            worker_.join();
        }
        HandBackAll();
        sink_->End();
    }

    AudioResult Prepare(WaveHeader* header) override {
        std::lock_guard lock(mutex_);
        if ((header->Flags & kWaveHeaderPrepared) == 0) {
            header->Flags |= kWaveHeaderPrepared;
            ++prepared_;
        }
        return AudioResult::Ok;
    }

    AudioResult Unprepare(WaveHeader* header) override {
        std::lock_guard lock(mutex_);
        if ((header->Flags & kWaveHeaderInQueue) != 0) {
            return AudioResult::Error;
        }
        if ((header->Flags & kWaveHeaderPrepared) != 0) {
            header->Flags &= ~kWaveHeaderPrepared;
            --prepared_;
        }
        return AudioResult::Ok;
    }

    AudioResult Write(WaveHeader* header) override {
        std::unique_lock lock(mutex_);
        if ((header->Flags & kWaveHeaderPrepared) == 0 || (header->Flags & kWaveHeaderInQueue) != 0) {
            return AudioResult::Error;
        }
        header->Flags = (header->Flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
        header->Next = nullptr;
        if (tail_ != nullptr) {
            tail_->Next = header;
        } else {
            head_ = header;
        }
        tail_ = header;
        ++queued_;
        HandOver(lock);
        return AudioResult::Ok;
    }

    AudioResult Pause() override {
        std::lock_guard lock(mutex_);
        paused_ = true;
        return AudioResult::Ok;
    }

    AudioResult Restart() override {
        std::unique_lock lock(mutex_);
        paused_ = false;
        flush_ = true;
        HandOver(lock);
        return AudioResult::Ok;
    }

    AudioResult Reset() override {
        HandBackAll();
        std::lock_guard lock(mutex_);
        bytesPlayed_ = 0;
        return AudioResult::Ok;
    }

    AudioResult GetPosition(uint64_t& frames) override {
        std::unique_lock lock(mutex_);
        // Whoever asks may be waiting for the rest to play (once the device runs).
        if (head_ != nullptr) {
            flush_ = true;
            HandOver(lock);
        }
        frames = bytesPlayed_ / format_.BlockAlign;
        return AudioResult::Ok;
    }

    AudioResult SetVolume(uint32_t volume) override {
        std::lock_guard lock(mutex_);
        volume_ = volume;
        return AudioResult::Ok;
    }

    AudioResult GetVolume(uint32_t& volume) override {
        std::lock_guard lock(mutex_);
        volume = volume_;
        return AudioResult::Ok;
    }

private:
    static constexpr size_t kMostPerWrite = 16;

    bool Paced() const override { return sink_->Paced(); }

    // Buffers worth a hand-over: half the caller's ring while a sink keeps time, all of it when the sink
    // takes everything at once.
    uint32_t Batch() const {
        if (prepared_ <= 2) {
            return 1;
        }
        return Paced() ? prepared_ / 2 : prepared_;
    }

    bool Due() const { return !paused_ && head_ != nullptr && (flush_ || queued_ >= Batch()); }

    // What is due goes to the sink: a paced device wakes its thread for it, an unpaced one writes it
    // here, unless another caller is writing already (that one takes what was queued meanwhile too).
    // Nothing is due while paused: a woken thread could only go back to sleep. Called with the lock held.
    void HandOver(std::unique_lock<std::mutex>& lock) {
        if (!Due()) {
            return;
        }
        if (Paced()) {
            if (waiting_) {
                lock.unlock();
                wake_.notify_all();
                lock.lock();
            }
            return;
        }
        if (!delivering_) {
            while (!paused_ && head_ != nullptr) {
                DeliverBatch(lock);
            }
        }
    }

    static void MarkDone(WaveHeader* header) {
        header->Next = nullptr;
        header->Flags = (header->Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
    }

    // Returns the queue unplayed. The queue is taken first, so a delivery under way finishes the buffers
    // it has in hand and then finds nothing more; their notices come before this returns.
    void HandBackAll() {
        WaveHeader* returned;
        {
            std::unique_lock lock(mutex_);
            returned = head_;
            head_ = tail_ = nullptr;
            queued_ = 0;
            idle_.wait(lock, [this] { return !delivering_; });
        }
        while (returned != nullptr) {
            WaveHeader* next = returned->Next;
            MarkDone(returned);
            done_(returned);
            returned = next;
        }
    }

    // Writes the buffers to the sink, the volume applied to a copy as a real device's would be: the
    // caller's buffers stay as written. Returns the bytes delivered.
    uint64_t Deliver(std::span<WaveHeader* const> headers, uint32_t volume) {
        std::array<std::span<const uint8_t>, kMostPerWrite> pieces;
        uint64_t bytes = 0;
        for (size_t i = 0; i < headers.size(); ++i) {
            pieces[i] = {headers[i]->Data, headers[i]->BufferLength};
            bytes += headers[i]->BufferLength;
        }
        if (volume != kUnityVolume) {
            if (scaled_.size() < bytes) {
                scaled_.resize(bytes);
            }
            uint8_t* at = scaled_.data();
            for (size_t i = 0; i < headers.size(); ++i) {
                std::memcpy(at, pieces[i].data(), pieces[i].size());
                ScaleByVolume({at, pieces[i].size()}, format_.BitsPerSample, volume);
                pieces[i] = {at, pieces[i].size()};
                at += pieces[i].size();
            }
        }
        sink_->WriteAll({pieces.data(), headers.size()});
        return bytes;
    }

    // Takes what is queued, as much as the sink takes in one call, writes it with the lock let go and
    // hands it back. Called with the lock held; returns with it held.
    void DeliverBatch(std::unique_lock<std::mutex>& lock) {
        std::array<WaveHeader*, kMostPerWrite> batch;
        const size_t most = Paced() ? 1 : batch.size();
        size_t count = 0;
        while (head_ != nullptr && count < most) {
            batch[count++] = head_;
            head_ = head_->Next;
            --queued_;
        }
        if (head_ == nullptr) {
            tail_ = nullptr;
            flush_ = false;
        }
        const uint32_t volume = volume_ & 0xFFFF;
        delivering_ = true;
        lock.unlock();

        const uint64_t bytes = Deliver({batch.data(), count}, volume);
        lock.lock();
        bytesPlayed_ += bytes;
        lock.unlock();
        for (size_t i = 0; i < count; ++i) {
            MarkDone(batch[i]);
            done_(batch[i]);
        }

        lock.lock();
        delivering_ = false;
        idle_.notify_all();
    }

    // The paced sink's thread.
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (head_ == nullptr || paused_) {
                waiting_ = true;
                wake_.wait(lock, [this] { return quit_ || Due(); });
                waiting_ = false;
            }
            if (quit_) {
                return;
            }
            DeliverBatch(lock);
        }
    }

    const PcmFormat format_;
    const AudioDoneProc done_;
    const std::shared_ptr<AudioSink> sink_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    uint64_t bytesPlayed_ = 0;
    uint32_t volume_ = kUnityVolume;
    uint32_t prepared_ = 0; // headers prepared and not unprepared: the caller's ring
    uint32_t queued_ = 0;   // headers in the queue
    bool paused_ = false;
    bool waiting_ = false; // the paced thread sleeps until a batch is due
    bool flush_ = false;   // hand over what is queued without waiting for a whole batch
    bool delivering_ = false;
    bool quit_ = false;
    std::vector<uint8_t> scaled_; // the delivering side's; grows to the largest batch once
    std::thread worker_;          // a paced sink's alone, started once the rest is in place
};

class FileAudioBackend final : public AudioBackend {
public:
    explicit FileAudioBackend(std::shared_ptr<AudioSink> sink) : sink_(std::move(sink)) {}

    uint32_t DeviceCount() override { return 1; }

    std::unique_ptr<AudioDevice> Open(const PcmFormat& format, AudioDoneProc done,
                                      AudioResult& result) override {
        if (format.FormatTag != kWaveFormatPcm || (format.BitsPerSample != 8 && format.BitsPerSample != 16) ||
            format.Channels == 0 || format.BlockAlign == 0 || done == nullptr || !sink_->Begin(format)) {
            result = AudioResult::BadFormat;
            return nullptr;
        }
        result = AudioResult::Ok;
        return std::make_unique<FileAudioDevice>(format, done, sink_);
    }

private:
    const std::shared_ptr<AudioSink> sink_;
};

} // namespace

std::unique_ptr<AudioBackend> CreateFileAudioBackend(std::shared_ptr<AudioSink> sink) {
    if (sink == nullptr) {
        return nullptr;
    }
    return std::make_unique<FileAudioBackend>(std::move(sink));
}

} // namespace zeplo
