// The decoder thread: start-up, the module's play loop and the finish step.
#include <new>

#include "engine/FormatModules.h"
#include "engine/PlayerEngine.h"
#include "formats/StreamPlayer.h"
#include "platform/thread/Tick.h"

namespace zeplo {

bool PlayerEngine::StartUp() {
    // Stop holds ControlLock while it waits for this thread: a bounded attempt that gives way to a
    // stop request keeps the two from waiting for each other.
    for (;;) {
        if (StopRequested.load() != 0) {
            return false;
        }
        if (ControlLock.TryEnter()) {
            break;
        }
        SleepMs(1);
    }
    struct LeaveOnExit {
        CountedLock& lock;
        ~LeaveOnExit() { lock.Leave(); }
    } control{ControlLock};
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
    const FormatModule* module = module_;
    for (;;) {
        const int32_t result = module != nullptr ? module->PlayFile(*this) : kPlayError;
        if (result == kPlayEnded) {
            if (Finish(true, false) == 0) {
                continue; // a seek arrived during the drain
            }
        } else {
            Finish(false, result != kPlayStopped);
        }
        return;
    }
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
    return 0;
}

} // namespace zeplo
