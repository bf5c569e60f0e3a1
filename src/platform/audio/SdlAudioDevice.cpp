#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/audio/AudioBackends.h"
#include "platform/audio/SdlAudioLibrary.h"
#include "platform/audio/VolumeScaling.h"

namespace zeplo {
namespace {

// Headers wait in a singly linked list through their Next field, so queueing never allocates.
struct HeaderList {
    WaveHeader* head = nullptr;
    WaveHeader* tail = nullptr;

    void Append(WaveHeader* header) {
        header->Next = nullptr;
        if (tail != nullptr) {
            tail->Next = header;
        } else {
            head = header;
        }
        tail = header;
    }
    WaveHeader* PopFront() {
        WaveHeader* header = head;
        head = header->Next;
        if (head == nullptr) {
            tail = nullptr;
        }
        return header;
    }
};

void HandBack(HeaderList& list, AudioDoneProc done) {
    while (list.head != nullptr) {
        WaveHeader* header = list.PopFront();
        header->Next = nullptr;
        header->Flags = (header->Flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
        done(header); // the owner may reuse the header from here on
    }
}

// About 20 ms per callback keeps the position fine-grained without waking SDL too often.
uint16_t CallbackFrames(uint32_t rate) {
    uint16_t frames = 256;
    while (frames < 4096 && frames * 50u < rate) {
        frames = static_cast<uint16_t>(frames * 2);
    }
    return frames;
}

// SDL's own lock (held by SDL around every audio callback) guards the queue: a Reset that takes it
// therefore also waits for the completion notices of a callback in progress, and no notice of a
// returned buffer can arrive after Reset has returned.
class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice(const SdlAudioLibrary& sdl, const PcmFormat& format, AudioDoneProc done)
        : sdl_(sdl), format_(format), done_(done) {}

    ~SdlAudioDevice() override {
        if (id_ != 0) {
            sdl_.CloseAudioDevice(id_);
        }
        HandBack(queue_, done_);
    }

    AudioResult Start() {
        SDL_AudioSpec desired{};
        desired.freq = static_cast<int>(format_.SamplesPerSec);
        desired.format = format_.BitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        desired.channels = static_cast<uint8_t>(format_.Channels);
        desired.samples = CallbackFrames(format_.SamplesPerSec);
        desired.callback = &SdlAudioDevice::Callback;
        desired.userdata = this;
        // No changes allowed: SDL converts to what the hardware wants, the bytes we hand over stay ours.
        id_ = sdl_.OpenAudioDevice(nullptr, 0, &desired, nullptr, 0);
        if (id_ == 0) {
            // SDL has no error codes; ALSA and the sound servers say "busy" for a device in use.
            std::string error = sdl_.GetError();
            std::transform(error.begin(), error.end(), error.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            return error.find("busy") != std::string::npos ? AudioResult::Allocated : AudioResult::Error;
        }
        sdl_.PauseAudioDevice(id_, 0);
        return AudioResult::Ok;
    }

    AudioResult Prepare(WaveHeader* header) override {
        header->Flags |= kWaveHeaderPrepared;
        return AudioResult::Ok;
    }

    AudioResult Unprepare(WaveHeader* header) override {
        sdl_.LockAudioDevice(id_);
        const bool queued = (header->Flags & kWaveHeaderInQueue) != 0;
        if (!queued) {
            header->Flags &= ~kWaveHeaderPrepared;
        }
        sdl_.UnlockAudioDevice(id_);
        return queued ? AudioResult::Error : AudioResult::Ok;
    }

    AudioResult Write(WaveHeader* header) override {
        // Under the lock: the audio thread changes the flags of a header it hands back.
        sdl_.LockAudioDevice(id_);
        const bool writable =
            (header->Flags & kWaveHeaderPrepared) != 0 && (header->Flags & kWaveHeaderInQueue) == 0;
        if (writable) {
            header->Flags = (header->Flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
            queue_.Append(header);
        }
        sdl_.UnlockAudioDevice(id_);
        return writable ? AudioResult::Ok : AudioResult::Error;
    }

    AudioResult Pause() override { return SetPaused(true); }
    AudioResult Restart() override { return SetPaused(false); }

    AudioResult Reset() override {
        sdl_.LockAudioDevice(id_);
        HeaderList returned = queue_;
        queue_ = {};
        offset_ = 0;
        bytesPlayed_ = 0;
        sdl_.UnlockAudioDevice(id_);
        HandBack(returned, done_);
        return AudioResult::Ok;
    }

    AudioResult GetPosition(uint64_t& frames) override {
        sdl_.LockAudioDevice(id_);
        frames = bytesPlayed_ / format_.BlockAlign;
        sdl_.UnlockAudioDevice(id_);
        return AudioResult::Ok;
    }

    AudioResult SetVolume(uint32_t volume) override {
        sdl_.LockAudioDevice(id_);
        volume_ = volume;
        sdl_.UnlockAudioDevice(id_);
        return AudioResult::Ok;
    }

    AudioResult GetVolume(uint32_t& volume) override {
        sdl_.LockAudioDevice(id_);
        volume = volume_;
        sdl_.UnlockAudioDevice(id_);
        return AudioResult::Ok;
    }

private:
    AudioResult SetPaused(bool paused) {
        sdl_.LockAudioDevice(id_);
        paused_ = paused;
        sdl_.UnlockAudioDevice(id_);
        return AudioResult::Ok;
    }

    static void Callback(void* self, Uint8* stream, int length) {
        static_cast<SdlAudioDevice*>(self)->Fill(stream, static_cast<uint32_t>(length));
    }

    // Runs on SDL's audio thread with SDL's lock held.
    void Fill(uint8_t* stream, uint32_t length) {
        HeaderList finished;
        uint32_t filled = 0;
        while (!paused_ && filled < length && queue_.head != nullptr) {
            WaveHeader* header = queue_.head;
            const uint32_t take = std::min(length - filled, header->BufferLength - offset_);
            std::memcpy(stream + filled, header->Data + offset_, take);
            filled += take;
            offset_ += take;
            if (offset_ >= header->BufferLength) {
                finished.Append(queue_.PopFront());
                offset_ = 0;
            }
        }
        bytesPlayed_ += filled;
        ScaleByVolume({stream, filled}, format_.BitsPerSample, volume_ & 0xFFFF);
        std::memset(stream + filled, format_.BitsPerSample == 8 ? 0x80 : 0, length - filled);
        HandBack(finished, done_);
    }

    const SdlAudioLibrary& sdl_;
    const PcmFormat format_;
    const AudioDoneProc done_;
    SDL_AudioDeviceID id_ = 0;
    HeaderList queue_;
    uint32_t offset_ = 0; // bytes of the first queued header already played
    uint64_t bytesPlayed_ = 0;
    bool paused_ = false;
    uint32_t volume_ = 0xFFFF;
};

class SdlAudioBackend final : public AudioBackend {
public:
    explicit SdlAudioBackend(std::string driver) : driver_(std::move(driver)) {}

    ~SdlAudioBackend() override {
        if (started_) {
            sdl_->QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    uint32_t DeviceCount() override {
        if (!StartSdl()) {
            return 0;
        }
        // A driver that started can open its default device even when it lists none (-1: it cannot
        // list them; 0: some sound servers list their sinks only later), so the open is the real test.
        const int count = sdl_->GetNumAudioDevices(0);
        return count < 1 ? 1 : static_cast<uint32_t>(count);
    }

    std::unique_ptr<AudioDevice> Open(const PcmFormat& format, AudioDoneProc done,
                                      AudioResult& result) override {
        if (!StartSdl()) {
            result = AudioResult::NoDevice;
            return nullptr;
        }
        error_.clear();
        if (format.FormatTag != kWaveFormatPcm || (format.BitsPerSample != 8 && format.BitsPerSample != 16) ||
            format.Channels < 1 || format.Channels > 2 || format.SamplesPerSec == 0 || done == nullptr) {
            result = AudioResult::BadFormat;
            return nullptr;
        }
        auto device = std::make_unique<SdlAudioDevice>(*sdl_, format, done);
        result = device->Start();
        if (result != AudioResult::Ok) {
            error_ = sdl_->GetError();
            return nullptr;
        }
        return device;
    }

    std::string LastError() const override { return error_; }

private:
    bool StartSdl() {
        if (!started_ && !failed_ && sdl_ == nullptr) {
            sdl_ = LoadSdlAudio(error_);
            failed_ = sdl_ == nullptr;
        }
        if (!started_ && !failed_) {
            if (driver_.empty()) {
                started_ = sdl_->InitSubSystem(SDL_INIT_AUDIO) == 0;
            } else {
                // The hint is process-wide: put back what was there so later backends choose afresh.
                const char* previous = sdl_->GetHint(SDL_HINT_AUDIODRIVER);
                const std::string kept = previous != nullptr ? previous : "";
                sdl_->SetHint(SDL_HINT_AUDIODRIVER, driver_.c_str());
                started_ = sdl_->InitSubSystem(SDL_INIT_AUDIO) == 0;
                if (previous != nullptr) {
                    sdl_->SetHint(SDL_HINT_AUDIODRIVER, kept.c_str());
                } else {
                    sdl_->ResetHint(SDL_HINT_AUDIODRIVER);
                }
                // SDL was started already with another driver: this backend cannot have its own.
                if (started_ && sdl_->GetCurrentAudioDriver() != nullptr &&
                    driver_ != sdl_->GetCurrentAudioDriver()) {
                    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
                    started_ = false;
                }
            }
            failed_ = !started_;
            if (failed_) {
                error_ = sdl_->GetError();
            }
        }
        return started_;
    }

    const std::string driver_;
    const SdlAudioLibrary* sdl_ = nullptr; // loaded at the first use
    bool started_ = false;
    bool failed_ = false;
    std::string error_;
};

} // namespace

void EndAudioThread() {
    // A process that never loaded SDL has no state of SDL's to free.
    if (const SdlAudioLibrary* sdl = LoadedSdlAudio()) {
        sdl->TLSCleanup();
    }
}

std::unique_ptr<AudioBackend> CreateSdlAudioBackend(const std::string& driver) {
    return std::make_unique<SdlAudioBackend>(driver);
}

} // namespace zeplo
