#pragma once
#include <cstdint>
#include <memory>

namespace zeplo {

// The play list and the moves between its tracks, as the window's keys, commands, timers and the
// engine's end-of-track message drive them. Runs on the interface thread only.
class PlayQueue {
public:
    virtual ~PlayQueue() = default;
    virtual void TogglePause() = 0;
    // The next entry of the play list, a random one with shuffle on: every "next" request, whatever
    // sends it, and the end of a track.
    virtual void NextTrack() = 0;
    virtual void PreviousTrack() = 0;
    virtual void ProgressTick() = 0; // the 500 ms tick: position, stall count, the time texts
    // The engine stopped by itself, for the reason its message gave (kStoppedNormally, ...).
    virtual void PlaybackStopped(int64_t reason) = 0;
    // The engine went on to the next track by itself (MSG_ENGINE_TRACK).
    virtual void TrackAdvanced() = 0;
};

std::unique_ptr<PlayQueue> CreatePlayQueue();

} // namespace zeplo
