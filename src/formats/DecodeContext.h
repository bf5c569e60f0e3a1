#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/EngineTypes.h"
#include "input/FileReader.h"
#include "platform/audio/AudioDevice.h"
#include "platform/thread/CountedLock.h"

namespace zeplo {

// What a format module keeps of the source it opened; each module defines its own kind.
class ModuleState {
public:
    virtual ~ModuleState() = default;
};

// The output buffer a play loop is filling: the ring buffer taken and the bytes still free in it.
class OutputCursor {
public:
    // Forgets any buffer; buffers taken from now on hold bufferBytes.
    void Start(uint32_t bufferBytes);
    bool HasBuffer() const { return buffer_ != nullptr; }
    // The unfilled part of the buffer (empty without one).
    std::span<uint8_t> Free() const;
    uint32_t Space() const { return space_; }
    uint32_t Filled() const { return buffer_ != nullptr ? bufferBytes_ - space_ : 0; }
    uint32_t BufferBytes() const { return bufferBytes_; }
    // Bytes written into Free.
    void Fill(uint32_t bytes) { space_ -= bytes; }
    // Forgets the buffer unqueued (its audio belongs to what a seek dropped).
    void Drop();

private:
    friend class DecodeContext;
    WaveHeader* buffer_ = nullptr;
    uint32_t bufferBytes_ = 0;
    uint32_t space_ = 0;
};

// What a format module sees of the player engine: the byte source, the output cursor, the flags and
// locks it shares with the control thread, and the engine's services on the decoder thread. The
// format modules know nothing else of the engine.
class DecodeContext {
public:
    DecodeContext() = default;
    virtual ~DecodeContext() = default;
    DecodeContext(const DecodeContext&) = delete;
    DecodeContext& operator=(const DecodeContext&) = delete;

    // Queues the filled part of the current buffer (if any) and forgets it.
    void QueueCurrent();
    // Takes the next free buffer, waiting for one; with the output closed the cursor stays empty.
    void TakeBuffer();
    // Both: the current buffer is full.
    void NextBuffer();
    // The module's own state, when it is of kind T.
    template <typename T> T* StateAs() const { return dynamic_cast<T*>(State.get()); }
    // Lets go of the module state and the file.
    void CloseSource();

    // Services of the engine on the decoder thread.
    virtual WaveHeader* GetFreeBuffer() = 0;
    virtual void QueueBuffer(WaveHeader* header, uint32_t bytes) = 0;
    // The gain stage, on PCM just decoded: the equalizer's preamp (when it is on) and the track's
    // ReplayGain.
    virtual void ApplyPreamp(std::span<uint8_t> samples) = 0;
    // The track's ReplayGain alone, for PCM whose decoder applied the preamp already (MP3) or that
    // equalises by itself (a plug-in).
    virtual void ApplyReplayGain(std::span<uint8_t> samples) = 0;
    // 1 finished, 0 when a seek arrived while draining (the play loop then runs on).
    virtual int32_t Finish(bool drain, bool error) = 0;
    // What a play loop does when it finds SeekRequested, holding DecodeLock.
    virtual void ResetAfterSeek() = 0;
    // MPEG frames through the engine's decoder and its equalizer (the Mp3Decoder codes).
    virtual int32_t DecodeMpeg(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                               uint32_t* produced) = 0;
    virtual void RecreateMpegDecoder() = 0;
    // Called by a module's Seek on the control thread: the queued audio is dropped.
    virtual void DiscardQueuedAudio() = 0;

    // The open file: the byte source of file playback.
    FileReader Reader;
    std::u16string Path;
    FormatInfo Format;
    FormatKind Kind = FormatKind::None;
    OutputConfig Config;
    std::atomic<uint32_t> TotalFrames{0};
    std::atomic<uint32_t> PositionBase{0};
    std::atomic<int32_t> SeekRequested{0};
    std::atomic<int32_t> StopRequested{0};
    // Held by Seek and by the decoder thread around each step that moves the source.
    CountedLock DecodeLock;
    OutputCursor Cursor;
    std::unique_ptr<ModuleState> State;
};

} // namespace zeplo
