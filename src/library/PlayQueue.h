#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

// What plays, as the window's keys, commands, timers, the remote, calls and the engine's messages
// drive it: an entry of the play list and the moves between them, or a stream in its place (which a
// pause stops and a play connects again, and which no move between tracks leaves). Runs on the
// interface thread only.
class PlayQueue {
public:
    virtual ~PlayQueue() = default;
    virtual void TogglePause() = 0;
    // The next entry of the play list, a random one with shuffle on: every "next" request, whatever
    // sends it, and the end of a track.
    virtual void NextTrack() = 0;
    virtual void PreviousTrack() = 0;
    virtual void ProgressTick() = 0; // the 500 ms tick: position, stall count
    // The engine stopped by itself, for the reason its message gave (kStoppedNormally, ...): a track
    // moves the play list on, a stream shows that it ended or was lost.
    virtual void PlaybackStopped(int64_t reason) = 0;
    // The engine reports that its playback sounds.
    virtual void PlaybackPlaying() = 0;
    // The engine went on to the next track by itself (MSG_ENGINE_TRACK).
    virtual void TrackAdvanced() = 0;
    // A stream whose URL has answered replaces what plays.
    virtual void PlayStream(const std::u16string& url) = 0;
    // The stream sent a new title.
    virtual void StreamTitle() = 0;
    // A track plays unpaused, or a stream connects or plays.
    virtual bool IsPlaying() = 0;
    // A call begins: whatever plays is paused (a stream stopped) and remembered. False when nothing
    // played.
    virtual bool PauseForCall() = 0;
    // The call has ended: what the call paused plays again, if it is still what is loaded and still
    // paused (the user may have resumed it or chosen another meanwhile).
    virtual void ResumeAfterCall() = 0;
};

std::unique_ptr<PlayQueue> CreatePlayQueue();

} // namespace zeplo
