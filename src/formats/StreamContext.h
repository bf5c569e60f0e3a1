#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "core/EngineTypes.h"
#include "formats/DecodeContext.h"
#include "input/StreamReader.h"

namespace zeplo {

// The audio a stream prebuffers at most, in time: a station sounds this long after its first byte.
inline constexpr uint32_t kStreamPrebufferMs = 2000;

// What the network stream player sees of the engine beyond a file's decoding context: the stream
// reader as its byte source, the stream state, and the engine's services that a stream needs (the
// start-up step, the status, the output's fill, the titles and the plug-ins' stream decoders).
class StreamContext : public DecodeContext {
public:
    // The kind of decoder the stream detection chose, kept for the finish step.
    enum class StreamKind : int32_t { None = 0, Mp3 = 1, OggVorbis = 2, Plugin = 3 };
    // Why the last stream playback ended with an error, for a caller that tells the user (the reader's
    // FailureText has the details): no connection, no format known, no output, or a stream that played
    // and broke off with no way back.
    enum class StreamFailure : int32_t { None = 0, Connect = 1, UnknownFormat = 2, Output = 3, Lost = 4 };

    // Waits in steps of 1 ms until the reader holds blocks filled blocks (0: its prebuffer count), or
    // kStreamPrebufferMs of audio if that comes first. True once they are there, or when the connection
    // closed after a clean end; false on a stop request or a connection that broke off.
    bool WaitForStreamFill(uint32_t blocks);

    // The decoder thread's start-up step: output open, decoder and effects prepared.
    virtual bool StartOutput() = 0;
    virtual PlayerStatus GetStatus() const = 0;
    virtual void PostStatus(PlayerStatus status, int64_t lParam) = 0;
    // No buffer is left queued in the output: everything received so far has been played.
    virtual bool OutputRanDry() = 0;
    // Holds the output until the prebuffer is met again (after a reconnect).
    virtual void PauseForPrebuffer() = 0;
    // Lets the output play what it holds although the prebuffer is not met.
    virtual void ReleasePrebuffer() = 0;
    // Keeps the title as the engine's stream title and announces it with MSG_STREAM_TITLE.
    virtual void AnnounceStreamTitle(const std::u16string& title) = 0;
    // The first plug-in that recognises the chunk becomes the stream's decoder (FormatInfo filled).
    virtual bool OpenPluginStream(std::span<const uint8_t> chunk) = 0;
    // The plug-in's stream loop; it ends through Finish.
    virtual void PlayPluginStream() = 0;

    StreamReader Stream;
    std::atomic<StreamState> StreamStatus{StreamState::Closed};
    std::atomic<StreamKind> DetectedKind{StreamKind::None};
    std::atomic<int32_t> Prebuffering{0};
    std::atomic<StreamFailure> LastStreamFailure{StreamFailure::None};
    // What the detection found, the decoder thread's own: the start-up step makes it the FormatInfo
    // under ControlLock, which the control operations read under that lock.
    FormatInfo DetectedFormat;
};

} // namespace zeplo
