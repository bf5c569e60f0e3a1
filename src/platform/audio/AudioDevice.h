#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/acm/WaveFormat.h"

namespace zeplo {

// The 16-byte PCM format record of the wave-out interface.
struct PcmFormat {
    uint16_t FormatTag = 0; // kWaveFormatPcm
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};
static_assert(sizeof(PcmFormat) == 16);

// A buffer handed to a device: the device plays BufferLength bytes of Data and hands the header back
// through the completion notice. User is the owner's word; the device never touches it.
struct WaveHeader {
    uint8_t* Data = nullptr;
    uint32_t BufferLength = 0;
    uint32_t BytesRecorded = 0;
    uintptr_t User = 0;
    uint32_t Flags = 0;
    uint32_t Loops = 0;
    WaveHeader* Next = nullptr; // the device's own queue link while the header is queued
    uintptr_t Reserved = 0;
};

// Header flags.
constexpr uint32_t kWaveHeaderDone = 0x01;
constexpr uint32_t kWaveHeaderPrepared = 0x02;
constexpr uint32_t kWaveHeaderInQueue = 0x10;

enum class AudioResult : int32_t {
    Ok = 0,
    NoDevice = 1,  // no output device on this system
    Allocated = 2, // the device is busy; a later open may succeed
    BadFormat = 3, // the format cannot be played
    Error = 4,     // any other failure, or the device is not open
};

// Called once for every written header when the device has played it, or when a reset hands it back
// unplayed. It runs on the device's audio thread (on the thread calling Reset for buffers that a reset
// returns; a device with no time to keep may play on the caller's thread, inside Write, Restart or
// GetPosition) and must not call back into the device.
using AudioDoneProc = void (*)(WaveHeader* header);

// One open output device with the wave-out semantics: buffers play in the order written, each comes
// back exactly once.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Prepare never blocks, so an owner may call it under its own locks.
    virtual AudioResult Prepare(WaveHeader* header) = 0;
    virtual AudioResult Unprepare(WaveHeader* header) = 0;
    // Queues a prepared header; its Done flag is cleared and set again when it comes back.
    virtual AudioResult Write(WaveHeader* header) = 0;
    // Pause holds playback (the position stands still); Restart resumes it. A device opens playing.
    virtual AudioResult Pause() = 0;
    virtual AudioResult Restart() = 0;
    // Hands back every queued header, unplayed, before it returns; the position restarts at 0. The
    // paused or playing state is kept.
    virtual AudioResult Reset() = 0;
    // Sample frames played since the open or the last reset.
    virtual AudioResult GetPosition(uint64_t& frames) = 0;
    // The volume word: its low 16 bits are a linear level for both channels (0xFFFF = unity); the
    // high word is kept but not applied.
    virtual AudioResult SetVolume(uint32_t volume) = 0;
    virtual AudioResult GetVolume(uint32_t& volume) = 0;
    // False for a device that plays as fast as it is given buffers: with no time to keep, the caller
    // may hand it the whole ring before it wakes for more.
    virtual bool Paced() const { return true; }
};

// The system's set of output devices: opens one for a format.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // How many output devices the system offers; 0 when audio output is unavailable.
    virtual uint32_t DeviceCount() = 0;
    // The open device, or nullptr with the reason in result. Closing is destroying: every header
    // must have come back (Reset) before.
    virtual std::unique_ptr<AudioDevice> Open(const PcmFormat& format, AudioDoneProc done,
                                              AudioResult& result) = 0;
    // What the system said when the last open failed, for a person to read; empty when it said nothing.
    virtual std::string LastError() const { return {}; }
};

} // namespace zeplo
