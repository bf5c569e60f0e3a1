#pragma once
#include <cstdint>

namespace zeplo {

enum class PlayerStatus : int32_t {
    Stopped = 0, // no decoder thread runs
    Playing = 1,
    Paused = 2,   // the decoder keeps filling buffers until all are full
    Starting = 3, // the decoder thread opens the output
};

// Which module owns the open source.
enum class FormatKind : int32_t {
    None = 0,
    Mp3 = 1,
    OggVorbis = 2,
    Wav = 3,
    Plugin = 4,
    Stream = 5,
};

// Which of a track's ReplayGain values the engine applies: none, the track's, or the album's (each
// falling back on the other when its tag is missing).
enum class ReplayGainMode : int32_t {
    Off = 0,
    Track = 1,
    Album = 2,
};

enum class StreamState : int32_t {
    Closed = 0,
    Opened = 1, // URL accepted, not connected
    Connecting = 2,
    Buffering = 3, // connected, waiting for the prebuffer
    Receiving = 4,
};

// What the format module found at open; zeroed by Close.
struct FormatInfo {
    int32_t Version = 0; // MPEG: 1 = MPEG-1, 2 = MPEG-2, 3 = MPEG-2.5; 0 for other sources
    int32_t Layer = 0;   // MPEG layer 1..3; 0 for other sources
    int32_t Channels = 0;
    int32_t SampleRate = 0;   // Hz
    int32_t Bitrate = 0;      // kbit/s
    int32_t FrameBytes = 0;   // MPEG: bytes of one frame
    int32_t FrameSamples = 0; // MPEG: sample frames per frame
};
static_assert(sizeof(FormatInfo) == 28);

struct FormatSummary {
    int32_t Version = 0;
    int32_t Layer = 0;
    int32_t Channels = 0;
    int32_t SampleRate = 0;
    int32_t Bitrate = 0;
    int32_t DurationMs = 0;
};

// Seven 32-bit settings, in this order, with their values after construction.
struct OutputConfig {
    int32_t DecoderPriority = 2;   // given to the decoder thread when prebuffering ends (0 highest .. 7)
    int32_t BufferMs = 500;        // total output buffering, at least 10
    int32_t PrebufferPercent = 50; // share of BufferMs queued before the output starts, 0..100
    int32_t ExactMp3Length = 0;    // walk every MP3 frame at open to measure the length
    int32_t FadeIn = 0;            // fade in over 750 ms after each output reset
    int32_t SkipSilence = 0;       // drop leading silence, end the track at trailing silence
    int32_t BufferThread = 0;      // the output feeds the device from a thread of its own
};
static_assert(sizeof(OutputConfig) == 28);

// The stream reader's settings (SetStreamConfig, GetStreamConfig); texts hold 260 characters with the
// terminating 0.
struct StreamConfig {
    static constexpr int32_t kTextChars = 260;

    int32_t BufferBlocks = 64;
    int32_t PrebufferBlocks = 32;
    int32_t UseProxy = 0;
    char16_t Proxy[kTextChars] = {};
    char16_t UserAgent[kTextChars] = {};
};

// Messages posted to the notify window.
constexpr uint32_t MSG_ENGINE_STATUS = 0x2B11; // wParam PlayerStatus, lParam why it stopped (below)
constexpr uint32_t MSG_ENGINE_LEVELS = 0x2B12; // wParam left peak %, lParam right peak %
constexpr uint32_t MSG_STREAM_TITLE = 0x5221;  // wParam: the new title (wide string)
// The next track set with SetNextTrack is playing: its first sample has been heard.
constexpr uint32_t MSG_ENGINE_TRACK = 0x2B13;

// The lParam of MSG_ENGINE_STATUS: why playback stopped. Any value but 0 is an error.
constexpr int64_t kStoppedNormally = 0;
constexpr int64_t kStoppedByError = 1;  // the source failed, or a stream could not be reached
constexpr int64_t kStoppedNoOutput = 2; // the audio output could not be opened: no fault of the track

// Play-loop results.
constexpr int32_t kPlayEnded = 0;
constexpr int32_t kPlayStopped = 1;
constexpr int32_t kPlayError = 2;

// Thread priorities the decoder thread passes through (0 highest .. 7 lowest).
constexpr int32_t kDecoderPriorityPrebuffer = 4;

} // namespace zeplo
