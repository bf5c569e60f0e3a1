#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace zeplo {

// Where the unpaced file device puts the PCM it is given. Begin comes at every device open, End at
// every close; Write gets the exact bytes of each buffer in the order played.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // False refuses the open (the device then reports AudioResult::BadFormat).
    virtual bool Begin(const PcmFormat& format) = 0;
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // True for a sink that keeps real time: it takes one buffer at a time, so that the device's
    // position follows each, and the device paces its caller.
    virtual bool Paced() const { return false; }
    // Several buffers in order.
    virtual bool WriteAll(std::span<const std::span<const uint8_t>> pieces) {
        bool written = true;
        for (const std::span<const uint8_t> piece : pieces) {
            written = Write(piece) && written;
        }
        return written;
    }
    virtual void End() = 0;
};

// SDL audio with the given driver ("disk", "dummy", "pipewire", "pulseaudio", "alsa", ...); an empty
// name leaves the choice to SDL (and its SDL_AUDIODRIVER variable). SDL starts at the first use.
std::unique_ptr<AudioBackend> CreateSdlAudioBackend(const std::string& driver = {});

// Lets the audio system free what it keeps for the calling thread (SDL's error text): a thread of ours
// that used audio calls it as it ends, since SDL frees it only for threads it made itself.
void EndAudioThread();

// A device that plays into a sink. A sink that takes everything at once is handed the queue on the
// caller's thread once the whole ring is queued (or a position query, a restart or the end wants the
// rest), and the buffers come back there; a sink that keeps time gets them one at a time from the
// device's own thread.
std::unique_ptr<AudioBackend> CreateFileAudioBackend(std::shared_ptr<AudioSink> sink);

// A RIFF/WAVE file on an open stdio file that the caller owns and closes after the last End: the
// 44-byte header is written at the first Begin and its sizes are brought up to date at every End.
// Every open must use the format of the first; another format is refused.
std::shared_ptr<AudioSink> CreateWaveFileSink(std::FILE* file);

enum class AudioBackendKind : int32_t {
    Sdl = 0,  // the default: real audio through SDL
    File = 1, // unpaced, into a sink
};

struct AudioBackendChoice {
    AudioBackendKind Kind = AudioBackendKind::Sdl;
    std::string SdlDriver;           // Sdl: the driver name, empty for SDL's choice
    std::shared_ptr<AudioSink> Sink; // File: where the PCM goes
};

// nullptr only for a File choice without a sink.
std::unique_ptr<AudioBackend> CreateAudioBackend(const AudioBackendChoice& choice = {});

} // namespace zeplo
