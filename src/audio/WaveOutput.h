#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/thread/CountedLock.h"
#include "platform/thread/Event.h"
#include "platform/thread/Thread.h"

namespace zeplo {

// Plays 8- or 16-bit PCM through an output device with a ring of equally sized buffers. The decoder
// thread takes a free buffer (GetFreeBuffer), fills it, sets its BytesRecorded and hands it back
// (Write); the engine pauses, resets, asks the position and sets the volume.
//
// Direct mode writes each ring buffer to the device. Buffer-thread mode keeps the device fed from a
// thread of its own with eight small buffers, copying from the ring and writing silence while the
// ring is empty or paused, so the device never runs dry and may stay open between tracks.
//
// Locks: LockB serialises device calls, LockA guards the ring counters; LockB is always taken before
// LockA. Completion notices take only LockA.
class WaveOutput {
public:
    static constexpr uint32_t kFeedBufferCount = 8;
    static constexpr uint32_t kOpenAttempts = 10;
    static constexpr uint32_t kOpenRetryMs = 100;
    static constexpr uint32_t kFadeInMs = 750;
    static constexpr int32_t kUnityGain = 256;
    static constexpr uint32_t kMaxSampleRate = 768000;

    // Plays through SDL audio, driver chosen by SDL.
    WaveOutput();
    explicit WaveOutput(std::unique_ptr<AudioBackend> backend);
    ~WaveOutput();
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // Replaces the device backend; refused (false) while a device is open.
    bool SetBackend(std::unique_ptr<AudioBackend> backend);

    // Refused (0) while a device is open or when bufferMs < 10.
    int32_t Configure(uint32_t bufferMs, int32_t bufferThread, int32_t fadeIn);
    void GetConfig(uint32_t* bufferMs, int32_t* bufferThread, int32_t* fadeIn) const;

    // 1 on success (also when this format is open already: the device is kept), 0 with the output
    // closed when there is no device, it stays busy through ten tries 100 ms apart, or the buffers
    // or the feeding thread cannot be had.
    int32_t Open(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
    // What the system said when the last Open failed; empty when it said nothing.
    std::string LastOpenError() const;
    void Close();
    // End of a track: Reset in buffer-thread mode (the device plays silence), Close in direct mode.
    void Finish();

    // Waits without a time limit until a ring buffer is free and returns it; its capacity is
    // BufferBytes(). Reset wakes a waiting caller. nullptr when the output is closed.
    WaveHeader* GetFreeBuffer();
    // Hands a filled buffer over; its BytesRecorded gives the byte count. A count of 0 plays nothing
    // and the next GetFreeBuffer returns the same buffer. A buffer taken before a Reset is dropped.
    void Write(WaveHeader* header);
    // Empties the ring and leaves the device open and paused; wakes a decoder in GetFreeBuffer.
    void Reset();
    void SetPaused(int32_t paused);

    // Sample frames played since the last reset; 0 without a device.
    uint32_t GetPosition();
    int32_t IsDrained();
    // Frames written and not yet played.
    uint32_t GetQueuedFrames();
    // Frames written since the last reset.
    uint32_t FramesWritten() const { return framesWritten_.load(); }
    // Ring size and queued bytes; 0 and 0 without a ring.
    void GetBufferStatus(uint32_t* totalBytes, uint32_t* queuedBytes);

    // level: low 8 bits count; stored as level x 257 and applied at once when open.
    void SetVolume(uint32_t level);
    // 0..255; 0 without a device.
    uint32_t GetVolume();

    // Scales samples of the open format by gain / 256 with saturation; nothing at 256.
    void ApplyGain(std::span<uint8_t> samples, int32_t gain) const;
    // Bytes of whole silent frames at the start (fromStart) or the end of the data.
    uint32_t CountSilence(int32_t fromStart, std::span<const uint8_t> samples) const;

    void SetLevelMeter(int32_t on) { levelMeter_.store(on != 0); }
    int32_t LevelMeter() const { return levelMeter_.load() ? 1 : 0; }
    int32_t PeakLeft() const { return peakLeft_.load(); }
    int32_t PeakRight() const { return peakRight_.load(); }

    uint32_t BufferBytes() const { return bufferBytes_; }
    uint32_t RingCount() const { return ringCount_; }
    uint32_t Queued() const { return queued_.load(); }
    const PcmFormat& Format() const { return format_; }
    bool IsOpen() const { return device_ != nullptr; }
    uint32_t VolumeWord() const { return volumeWord_.load(); }

private:
    static void DirectDone(WaveHeader* header);
    static void FeedDone(WaveHeader* header);

    bool OpenDevice(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
    bool AllocateRing();
    bool StartFeedThread();
    uint32_t FeedLoop();
    void FeedOneBuffer();
    void MeasurePeaks(const WaveHeader& header);
    void ArmFadeIn();
    void ApplyFadeIn(std::span<uint8_t> samples);
    bool QueueInRing(WaveHeader* header);

    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<AudioDevice> device_;

    std::atomic<int32_t> peakLeft_{0};
    std::atomic<int32_t> peakRight_{0};
    std::atomic<bool> levelMeter_{false};
    uint32_t bufferMs_ = 500;
    // Full level until the first SetVolume: an output nobody set a volume for is still heard.
    std::atomic<uint32_t> volumeWord_{0xFFFF};

    Event freeEvent_{true, true};
    std::unique_ptr<WaveHeader[]> ring_;
    std::unique_ptr<uint8_t[]> ringData_;
    uint32_t ringCount_ = 8;
    std::atomic<bool> devicePaced_{true}; // set at the open, read by the completion notices
    std::atomic<uint32_t> queued_{0};
    std::atomic<uint32_t> writeIndex_{0};
    uint32_t bufferBytes_ = 16384;
    std::atomic<uint32_t> framesWritten_{0};
    CountedLock lockA_;
    CountedLock lockB_;
    PcmFormat format_{};

    int32_t fadeIn_ = 0;
    int32_t fadeStep_ = 0;
    int32_t fadeGain_ = 0;
    std::atomic<uint32_t> fadeFramesLeft_{0};

    std::atomic<bool> paused_{false};
    // Buffer-thread mode: frames of ring audio the device has played since the last reset. Each device
    // buffer records the ring frames it carries and the reset they belong to, so a buffer still in
    // the device at a reset does not count afterwards.
    std::atomic<uint32_t> framesPlayed_{0};
    std::atomic<uint32_t> resetCount_{0};
    std::atomic<uint32_t> feedFrames_[kFeedBufferCount]{};
    std::atomic<uint32_t> feedResetCount_[kFeedBufferCount]{};
    int32_t bufferThread_ = 0;
    Event feedEvent_{true, false};
    Event quitEvent_{true, false};
    Thread feedThread_;
    uint32_t readIndex_ = 0;
    std::atomic<int32_t> freeFeedBuffers_{0};
    WaveHeader feedHeaders_[kFeedBufferCount]{};
    bool feedSilent_[kFeedBufferCount]{};
    uint32_t feedIndex_ = 0;
    std::unique_ptr<uint8_t[]> feedData_;
};

} // namespace zeplo
