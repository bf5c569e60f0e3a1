#pragma once
#include <memory>

namespace zeplo {

// The play list and the moves between its tracks, as the window's keys, commands, timers and the
// engine's end-of-track message drive them. Runs on the interface thread only.
class PlayQueue {
public:
    virtual ~PlayQueue() = default;
    virtual void TogglePause() = 0;
    virtual void NextTrack() = 0;   // the next entry of the play list, a random one with shuffle on
    virtual void NextInOrder() = 0; // the next entry in list order
    virtual void PreviousTrack() = 0;
    virtual void ProgressTick() = 0; // the 500 ms tick: position, stall count, the time texts
};

std::unique_ptr<PlayQueue> CreatePlayQueue();

} // namespace zeplo
