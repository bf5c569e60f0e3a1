/*
 * Routes playback commands and engine messages either to the play order or to the network stream,
 * depending on whether a stream is current. It also remembers what a phone call interrupted:
 * PauseForCall stores the stream's URL or the track's path, and ResumeAfterCall uses that record
 * once, and only if the same item is still waiting.
 */
#include "core/EngineTypes.h"
#include "engine/EngineApi.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "library/PlayQueue.h"
#include "shell/AppState.h"

namespace zeplo {
namespace {

// What a call paused: the stream of that URL, or the play list's entry at that path.
struct CallPause {
    bool Active = false;
    bool Stream = false;
    std::u16string What;
};

// A track that is still starting counts as playing, so a call arriving at that moment pauses it as
// well.
bool TrackIsPlaying() {
    const PlayerStatus status = PlayerEngineGetStatus(Player);
    return TrackLoaded != 0 && Paused == 0 &&
           (status == PlayerStatus::Playing || status == PlayerStatus::Starting);
}

// The window's keys, commands, timers and the engine's messages, onto the play order or the stream.
// While a stream is current the moves between tracks have nothing to move from.
class LibraryPlayQueue final : public PlayQueue {
public:
    void TogglePause() override {
        if (StreamIsCurrent()) {
            ToggleStream();
        } else {
            // The zeplo:: prefix is needed in these methods: without it the name would find the
            // member itself and recurse without end.
            zeplo::TogglePause();
        }
    }
    void NextTrack() override {
        if (!StreamIsCurrent()) {
            zeplo::NextTrack();
        }
    }
    void PreviousTrack() override {
        if (!StreamIsCurrent()) {
            zeplo::PreviousTrack();
        }
    }
    void ProgressTick() override {
        if (!StreamIsCurrent()) {
            zeplo::ProgressTick();
        }
    }
    void PlaybackStopped(int64_t reason) override {
        if (StreamIsCurrent()) {
            OnStreamStopped(reason);
        } else {
            zeplo::PlaybackStopped(reason);
        }
    }
    void PlaybackPlaying() override { OnStreamSounding(); }
    void TrackAdvanced() override {
        if (!StreamIsCurrent()) {
            zeplo::TrackAdvanced();
        }
    }
    void PlayStream(const std::u16string& url) override { StartStream(url); }
    void StreamTitle() override { OnStreamTitle(); }
    bool IsPlaying() override { return StreamIsRunning() || TrackIsPlaying(); }

    // A stream is stopped rather than paused, and is restarted afterwards; a track is paused in
    // place.
    bool PauseForCall() override {
        if (StreamIsRunning()) {
            StopStream();
            paused_ = {true, true, CurrentStream.Url};
            return true;
        }
        if (TrackIsPlaying()) {
            zeplo::TogglePause();
            paused_ = {true, false, CurrentEntry()};
            return true;
        }
        // Forgets any earlier record, so the end of this call does not start something that was
        // silent when it began.
        paused_ = {};
        return false;
    }

    void ResumeAfterCall() override {
        // Taking the record out makes a second call do nothing until another pause is recorded.
        const CallPause paused = std::exchange(paused_, {});
        if (!paused.Active) {
            return;
        }
        if (paused.Stream) {
            // If another stream was chosen or this one was started again during the call, that
            // choice stands.
            if (StreamIsCurrent() && CurrentStream.Url == paused.What &&
                CurrentStream.Phase == StreamPhase::Stopped) {
                RestartStream();
            }
        } else if (TrackLoaded != 0 && Paused != 0 && CurrentEntry() == paused.What) {
            // This call toggles, so without the Paused check above it would pause a track already
            // resumed by hand.
            zeplo::TogglePause();
        }
    }

private:
    CallPause paused_;
};

} // namespace

std::unique_ptr<PlayQueue> CreatePlayQueue() {
    return std::make_unique<LibraryPlayQueue>();
}

} // namespace zeplo
