// The decoder thread: start-up, the module's play loop and the finish step.
#include <new>

#include "engine/FormatModules.h"
#include "engine/PlayerEngine.h"
#include "formats/StreamPlayer.h"
#include "platform/audio/AudioBackends.h"
#include "platform/thread/Tick.h"

namespace zeplo {

namespace {

struct LeaveOnExit {
    CountedLock& lock;
    ~LeaveOnExit() { lock.Leave(); }
};

} // namespace

bool PlayerEngine::EnterControl() {
    // Stop holds ControlLock while it waits for this thread: a bounded attempt that gives way to a
    // stop request keeps the two from waiting for each other.
    for (;;) {
        if (StopRequested.load() != 0) {
            return false;
        }
        if (ControlLock.TryEnter()) {
            return true;
        }
        SleepMs(1);
    }
}

bool PlayerEngine::StartUp() {
    if (!EnterControl()) {
        return false;
    }
    LeaveOnExit control{ControlLock};
    if (Kind == FormatKind::Stream) {
        Format = DetectedFormat;
    }
    const auto channels = static_cast<uint32_t>(Format.Channels);
    const auto rate = static_cast<uint32_t>(Format.SampleRate);
    if (Output.Open(channels, rate, SourceBits()) == 0) {
        outputFailed_.store(true);
        return false;
    }
    Cursor.Start(Output.BufferBytes());
    heldSilence_ = {};
    if (Config.SkipSilence != 0) {
        // Without it the trailing silence is played as it comes.
        heldSilence_.Data.reset(new (std::nothrow) uint8_t[Output.BufferBytes()]);
    }
    Output.SetPaused(1);
    Effects.Prepare(channels, rate);
    Prebuffering.store(1);
    StopRequested.store(0);
    SetCurrentThreadPriority(kDecoderPriorityPrebuffer);
    return true;
}

void PlayerEngine::RunFileRoutine() {
    // Play has announced Starting.
    if (!StartUp()) {
        Finish(false, true);
        return;
    }
    AnnounceStarted();
    for (;;) {
        const FormatModule* module = module_;
        const int32_t result = module != nullptr ? module->PlayFile(*this) : kPlayError;
        if (result == kPlayEnded) {
            const Advance advance = AdvanceToNext();
            if (advance == Advance::Playing) {
                continue;
            }
            if (advance == Advance::Finished || Finish(true, false) != 0) {
                return;
            }
            continue; // a seek arrived during the drain
        }
        Finish(false, result != kPlayStopped);
        return;
    }
}

PlayerEngine::Advance PlayerEngine::AdvanceToNext() {
    std::u16string next;
    {
        std::lock_guard lock(nextLock_);
        if (!nextPaths_.empty()) {
            next = std::move(nextPaths_.front());
            nextPaths_.pop_front();
        }
    }
    if (next.empty() || !EnterControl()) {
        return Advance::None;
    }
    const uint32_t frameBytes = SourceFrameBytes();
    {
        LeaveOnExit control{ControlLock};
        CountedLockGuard decode(DecodeLock);
        // A seek came after the data ended: the track plays on from there, and the next waits.
        if (SeekRequested.load() != 0) {
            std::lock_guard lock(nextLock_);
            nextPaths_.push_front(next);
            return Advance::None;
        }
        // The track's last samples stay in the cursor and the ring while the next one opens.
        ReleaseSource();
        if (!OpenSource(next)) {
            return Advance::None;
        }
        AtStart.store(1);
        heldSilence_.Frames = 0; // silence that lasted to the end is never heard
        Effects.RecreateDecoder();
        const PcmFormat& open = Output.Format();
        if (open.Channels == static_cast<uint32_t>(Format.Channels) &&
            open.SamplesPerSec == static_cast<uint32_t>(Format.SampleRate) &&
            open.BitsPerSample == SourceBits()) {
            // Gapless: the output plays on, and the next track starts behind what it holds.
            const uint32_t start =
                Output.FramesWritten() + (frameBytes != 0 ? Cursor.Filled() / frameBytes : 0);
            previousBase_.store(int64_t{PositionBase.load()} - trackStart_.load());
            trackStart_.store(start);
            PositionBase.store(0);
            FramesQueued.store(0);
            trackPending_.store(true);
            return Advance::Playing;
        }
    }
    // Another format: the last track plays out, then the output opens anew for the next.
    if (!PlayOut() && StopRequested.load() != 0) {
        Finish(false, false);
        return Advance::Finished;
    }
    Cursor.Drop();
    PositionBase.store(0);
    trackStart_.store(0);
    PostTrackHeard();
    if (!StartUp()) {
        Finish(false, true);
        return Advance::Finished;
    }
    return Advance::Playing;
}

void PlayerEngine::AnnounceStarted() {
    std::lock_guard restart(restartMutex_);
    if (startPaused_) {
        // Paused while starting: the output stays paused and nothing restarts it until the resume.
        startPaused_ = false;
        Prebuffering.store(0);
    } else {
        PostStatus(PlayerStatus::Playing, 0);
    }
}

uint32_t PlayerEngine::DecoderThreadMain() {
    if (Kind == FormatKind::Stream) {
        StreamPlayer::Run(*this);
    } else {
        RunFileRoutine();
    }
    EndAudioThread();
    return 0;
}

} // namespace zeplo
