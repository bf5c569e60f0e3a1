// The services the format modules call on the decoder thread: free buffers, the preamp, queueing with
// the silence rules, effects and prebuffering, the finish step and the status messages.
#include <algorithm>
#include <cstring>
#include <new>

#include "audio/Preamp.h"
#include "engine/FormatModules.h"
#include "engine/PlayerEngine.h"
#include "platform/thread/Tick.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {

uint32_t PlayerEngine::SourceBits() const {
    return module_ != nullptr && module_->BitsPerSample != nullptr ? module_->BitsPerSample(*this) : 16;
}

uint32_t PlayerEngine::SourceFrameBytes() const {
    return static_cast<uint32_t>(Format.Channels) * SourceBits() / 8;
}

void PlayerEngine::ResetAfterSeek() {
    if (GetStatus() == PlayerStatus::Playing) {
        Prebuffering.store(1);
    }
    Effects.ClearState();
    Output.Reset();
    SeekRequested.store(0);
    Cursor.Drop();
    heldSilence_.Frames = 0;
}

int32_t PlayerEngine::DecodeMpeg(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 uint32_t* consumed, uint32_t* produced) {
    return Effects.Decode(input, output, consumed, produced);
}

void PlayerEngine::RecreateMpegDecoder() {
    Effects.RecreateDecoder();
}

void PlayerEngine::DiscardQueuedAudio() {
    Output.Reset();
}

WaveHeader* PlayerEngine::GetFreeBuffer() {
    return Output.GetFreeBuffer();
}

void PlayerEngine::ApplyPreamp(std::span<uint8_t> samples) {
    const int32_t track = trackGain_.load();
    if (track == kUnityFineGain) {
        zeplo::ApplyPreamp(Output, EqEnabled.load(), PreampGain.load(), samples);
        return;
    }
    // The preamp and the track's gain in one pass.
    const int64_t preamp = EqEnabled.load() != 0 ? PreampGain.load() : 256;
    ApplyFineGain(samples, SourceBits(),
                  static_cast<int32_t>(std::min<int64_t>(preamp * track / 256, INT32_MAX)));
}

void PlayerEngine::ApplyReplayGain(std::span<uint8_t> samples) {
    const int32_t track = trackGain_.load();
    if (track != kUnityFineGain) {
        ApplyFineGain(samples, SourceBits(), track);
    }
}

void PlayerEngine::PostStatus(PlayerStatus status, int64_t lParam) {
    if (status_.exchange(status) == status) {
        return;
    }
    if (MessageQueue* window = notifyWindow_.load()) {
        window->Post(MSG_ENGINE_STATUS, static_cast<uint64_t>(status), lParam);
    }
}

void PlayerEngine::PostLevels(int32_t left, int32_t right) {
    if (MessageQueue* window = notifyWindow_.load()) {
        window->Post(MSG_ENGINE_LEVELS, static_cast<uint64_t>(left), right);
    }
}

void PlayerEngine::ApplyWantedPriority() {
    const int32_t priority = wantedPriority_.exchange(-1);
    if (priority >= 0) {
        SetCurrentThreadPriority(priority);
    }
}

void PlayerEngine::EndPrebuffering() {
    std::lock_guard restart(restartMutex_);
    if (Prebuffering.load() != 0 && GetStatus() == PlayerStatus::Playing) {
        Output.SetPaused(0);
        Prebuffering.store(0);
    }
}

namespace {

// Hands a buffer back unplayed: the next GetFreeBuffer returns it again.
void WriteEmpty(WaveOutput& output, WaveHeader* header) {
    header->BytesRecorded = 0;
    output.Write(header);
}

} // namespace

void PlayerEngine::QueueBuffer(WaveHeader* header, uint32_t bytes) {
    ApplyWantedPriority();
    const uint32_t bits = SourceBits();
    const uint32_t frameBytes = SourceFrameBytes();
    const auto channels = static_cast<uint32_t>(Format.Channels);
    const auto rate = static_cast<uint32_t>(Format.SampleRate);
    if (Kind != FormatKind::Stream && frameBytes != 0) {
        if (AtStart.load() != 0) {
            if (Config.SkipSilence != 0) {
                const uint32_t silent = Output.CountSilence(1, {header->Data, bytes});
                PositionBase.fetch_add(silent / frameBytes);
                if (silent == bytes) {
                    WriteEmpty(Output, header);
                    SleepMs(1);
                    return;
                }
                std::memmove(header->Data, header->Data + silent, bytes - silent);
                bytes -= silent;
            }
            AtStart.store(0);
        } else if (Config.SkipSilence != 0 && heldSilence_.Data != nullptr) {
            const int64_t lastTenSeconds = int64_t{TotalFrames.load()} - int64_t{10} * rate;
            if (int64_t{FramesQueued.load()} + PositionBase.load() + heldSilence_.Frames >= lastTenSeconds) {
                // Silence near the end is held back, not played: if it lasts to the end of the track
                // it is never heard, and if sound follows, it is played before that sound.
                const uint32_t trailing = Output.CountSilence(0, {header->Data, bytes});
                const uint32_t threshold = channels * rate * (bits / 8) / 100; // 10 ms
                if (trailing == bytes && (heldSilence_.Frames != 0 || trailing > threshold)) {
                    heldSilence_.Frames += bytes / frameBytes;
                    WriteEmpty(Output, header);
                    return;
                }
                if (heldSilence_.Frames != 0) {
                    header = PlayHeldSilence(header, bytes);
                    if (header == nullptr) {
                        return;
                    }
                }
                if (trailing > threshold) {
                    heldSilence_.Frames = trailing / frameBytes;
                    bytes -= trailing;
                }
            }
        }
    }
    WriteOut(header, bytes);
}

void PlayerEngine::WriteOut(WaveHeader* header, uint32_t bytes) {
    const uint32_t frameBytes = SourceFrameBytes();
    const auto rate = static_cast<uint32_t>(Format.SampleRate);
    header->BytesRecorded = bytes;
    header->BufferLength = bytes;
    Effects.Process(static_cast<uint32_t>(Format.Channels), SourceBits(), {header->Data, bytes});
    PostLevels(Output.PeakLeft(), Output.PeakRight());
    Output.Write(header);
    if (frameBytes != 0) {
        FramesQueued.fetch_add(bytes / frameBytes);
    }
    AnnounceTrackHeard();
    if (Prebuffering.load() != 0 && GetStatus() == PlayerStatus::Playing) {
        const uint32_t threshold =
            static_cast<uint32_t>((uint64_t{rate} * static_cast<uint32_t>(Config.BufferMs) / 1000) *
                                  static_cast<uint32_t>(Config.PrebufferPercent) / 100);
        if (Output.GetQueuedFrames() < threshold && Output.Queued() < Output.RingCount()) {
            return;
        }
        EndPrebuffering();
        SetCurrentThreadPriority(Config.DecoderPriority);
    }
}

WaveHeader* PlayerEngine::PlayHeldSilence(WaveHeader* header, uint32_t bytes) {
    const uint32_t frameBytes = SourceFrameBytes();
    const uint8_t silence = SourceBits() == 8 ? 0x80 : 0;
    std::memcpy(heldSilence_.Data.get(), header->Data, bytes);
    const uint32_t capacity = Output.BufferBytes() - Output.BufferBytes() % frameBytes;
    while (heldSilence_.Frames != 0) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(uint64_t{heldSilence_.Frames} * frameBytes, capacity));
        std::memset(header->Data, silence, count);
        heldSilence_.Frames -= count / frameBytes;
        WriteOut(header, count);
        header = Output.GetFreeBuffer();
        // A stop or a seek drops what is queued anyway.
        if (header == nullptr || StopRequested.load() != 0 || SeekRequested.load() != 0) {
            heldSilence_.Frames = 0;
            return nullptr;
        }
    }
    std::memcpy(header->Data, heldSilence_.Data.get(), bytes);
    return header;
}

bool PlayerEngine::PlayOut() {
    QueueCurrent();
    while (Output.IsDrained() == 0) {
        // A track shorter than the prebuffer still plays.
        EndPrebuffering();
        SleepMs(1);
        AnnounceTrackHeard();
        if (SeekRequested.load() != 0 || StopRequested.load() != 0) {
            return false;
        }
        PostLevels(Output.PeakLeft(), Output.PeakRight());
    }
    return true;
}

void PlayerEngine::AnnounceTrackHeard() {
    if (trackPending_.load() && Output.GetPosition() >= trackStart_.load() && trackPending_.exchange(false)) {
        PostTrackHeard();
    }
}

void PlayerEngine::PostTrackHeard() {
    if (MessageQueue* window = notifyWindow_.load()) {
        window->Post(MSG_ENGINE_TRACK, 0, 0);
    }
}

int32_t PlayerEngine::Finish(bool drain, bool error) {
    // A seek empties the output just as a finished drain does, and it may have come between the last
    // look at its flag and the drained check: it still resumes decoding.
    if (drain && !PlayOut() && StopRequested.load() == 0) {
        return 0;
    }
    if (drain && StopRequested.load() == 0 && SeekRequested.load() != 0) {
        return 0;
    }
    // The next track is the one open, whether or not its first sample was heard.
    if (trackPending_.exchange(false)) {
        PostTrackHeard();
    }
    trackStart_.store(0);
    Output.Finish();
    Effects.Release();
    if (Config.BufferThread == 0 || error) {
        Output.Close();
    }
    if (Kind == FormatKind::Stream) {
        Stream.Stop();
        StreamStatus.store(StreamState::Opened);
    }
    Cursor.Drop();
    heldSilence_ = {};
    PositionBase.store(0);
    Prebuffering.store(0);
    StopRequested.store(0);
    SeekRequested.store(0);
    if (module_ != nullptr) {
        module_->Rewind(*this);
    }
    PostLevels(0, 0);
    {
        // Pause reads the status and posts the other one under this lock: a resume that read Paused
        // must not turn this Stopped back into a Playing that no thread plays.
        std::lock_guard restart(restartMutex_);
        startPaused_ = false;
        const bool noOutput = outputFailed_.exchange(false);
        PostStatus(PlayerStatus::Stopped, !error     ? kStoppedNormally
                                          : noOutput ? kStoppedNoOutput
                                                     : kStoppedByError);
    }
    return 1;
}

} // namespace zeplo
