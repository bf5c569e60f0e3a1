#include "library/PlayOrder.h"

#include "engine/EngineApi.h"
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/FolderLists.h"
#include "library/NowPlayingTexts.h"
#include "library/TrackTexts.h"
#include "platform/thread/Tick.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"

#include <algorithm>
#include <cstdlib>

namespace zeplo {

std::vector<std::u16string> PlayList;
int32_t CurrentIndex = 0;
std::vector<std::u16string> AlbumTracks;
int32_t AlbumTrackIndex = -1;
int32_t Paused = 0;
int32_t TrackLoaded = 0;
int32_t DurationSeconds = 0;
int32_t PositionSeconds = 0;
int32_t LastPositionMs = 0;
uint8_t StallCount = 0;
void (*StopListMotion)() = nullptr;

namespace {

constexpr uint32_t kProgressPeriodMs = 500;
// Readings in a row that may show the same position before the track counts as stuck.
constexpr uint8_t kStallLimit = 3;
// Seconds into a track after which "previous" starts it again.
constexpr int32_t kRestartAfterSeconds = 2;

// Tracks in a row that ended in an error or never moved; a track heard playing clears it.
int32_t FailedInARow = 0;

bool DebugOn() {
    return Settings.DebugOn != 0;
}

MessageQueue* NotifyQueue() {
    return MainWindow != nullptr ? &MainWindow->Queue : nullptr;
}

void SetProgressTimer(bool on) {
    if (MainWindow == nullptr) {
        return;
    }
    if (on) {
        MainWindow->Queue.SetTimer(kTimerProgress, kProgressPeriodMs);
    } else {
        MainWindow->Queue.KillTimer(kTimerProgress);
    }
}

void RestListMotion() {
    if (StopListMotion != nullptr) {
        StopListMotion();
    }
}

// Moves the current entry by delta entries within the play list, the album position with it; the
// album and the list may disagree, so the move stops at either end of the list.
void MoveCurrent(int32_t delta) {
    const int32_t target = std::clamp(CurrentIndex + delta, 0, std::max(PlayListCount() - 1, 0));
    AlbumTrackIndex += target - CurrentIndex;
    CurrentIndex = target;
}

// Plays the current entry of a new album: its cover, the track, then its track list.
void PlayInNewAlbum() {
    const std::u16string& path = CurrentEntry();
    LoadCover(path);
    PlayTrack(path, Paused != 0);
    BuildAlbumTrackList(path, false);
}

// Playback ends here until the next play request; the album line says why.
void StopWithNotice(const std::u16string& notice) {
    SetProgressTimer(false);
    FailedInARow = 0;
    Paused = 1;
    Log(u"playback stopped: %s", notice.c_str());
    AlbumText = notice;
    RenderTrackTitles(true);
}

void TrackFailed() {
    if (++FailedInARow >= kFailuresInARow) {
        static_assert(kFailuresInARow == 3, "the notice names the count");
        StopWithNotice(u"Stopped: three tracks in a row could not be played");
    } else {
        NextTrack();
    }
}

} // namespace

void PlaybackStopped(int64_t reason) {
    if (reason == kStoppedNoOutput) {
        const std::u16string why = PlayerEngineGetOutputError(Player);
        if (!why.empty()) {
            Log(u"audio output: %s", why.c_str());
        }
        StopWithNotice(u"No sound: the audio output could not be opened");
    } else if (reason != kStoppedNormally) {
        TrackFailed();
    } else {
        NextTrack();
    }
}

const std::u16string& CurrentEntry() {
    static const std::u16string none;
    return CurrentIndex >= 0 && CurrentIndex < PlayListCount() ? PlayList[CurrentIndex] : none;
}

bool PlayTrack(const std::u16string& path, bool keepPaused) {
    if (DebugOn()) {
        Log(u"Play:%s %d", path.c_str(), 0);
    }
    SetProgressTimer(false);
    // Detached first, so that stopping the old track posts no "stopped" that would skip the new one.
    PlayerEngineSetNotifyWindow(Player, nullptr);
    PlayerEngineStop(Player);
    PlayerEngineOpen(Player, path);
    TrackLoaded = 1;
    DurationSeconds = static_cast<int32_t>(PlayerEngineGetDuration(Player) / 1000);
    PositionSeconds = 0;
    LastPositionMs = 0;
    StallCount = 0;
    if (keepPaused) {
        Paused = 1;
    } else {
        PlayerEnginePlay(Player);
        Paused = 0;
    }
    PlayerEngineSetNotifyWindow(Player, NotifyQueue());
    RenderTrackTitles(LoadTrackInfo(Player, path));
    RenderTimeTexts();
    PlaceTimeTexts();
    RenderTrackCount();
    // A track opened paused does not move, and its unchanging position must not count as a stall.
    SetProgressTimer(!keepPaused);
    return true;
}

void StartFromFileList(int32_t k) {
    if (k < 0 || k >= FileCount()) {
        return;
    }
    SaveLastFolder();
    FailedInARow = 0;
    PlayList = FileEntries;
    CurrentIndex = k;
    RestListMotion();
    const std::u16string& path = CurrentEntry();
    LoadCover(path);
    PlayTrack(path, false);
    BuildAlbumTrackList(path, false);
    CurrentView = ViewMode::NowPlaying;
}

void RewindToAlbumStart() {
    MoveCurrent(-std::max(AlbumTrackIndex, 0));
    AlbumTrackIndex = 0;
}

void ShuffleTrack() {
    srand(TickCount());
    if (Settings.RepeatAlbum != 0 && AlbumTrackCount() > 0) {
        const int32_t k = rand() % AlbumTrackCount();
        RewindToAlbumStart();
        MoveCurrent(k);
        PlayTrack(CurrentEntry(), Paused != 0);
    } else if (PlayListCount() > 0) {
        // Also where the album has no files left to choose from.
        CurrentIndex = rand() % PlayListCount();
        PlayInNewAlbum();
    }
    RestListMotion();
}

void NextTrack() {
    if (Settings.PlayShuffle != 0) {
        ShuffleTrack();
    } else {
        NextInOrder();
    }
}

void NextInOrder() {
    if (PlayListCount() == 0) {
        return;
    }
    if (CurrentIndex + 1 >= PlayListCount()) {
        if (Settings.RepeatAlbum != 0) {
            RewindToAlbumStart();
            PlayTrack(CurrentEntry(), Paused != 0);
        } else {
            // Playback never ends by itself: the list starts again.
            CurrentIndex = 0;
            PlayInNewAlbum();
        }
    } else {
        MoveCurrent(1);
        if (AlbumTrackIndex < AlbumTrackCount()) {
            PlayTrack(CurrentEntry(), Paused != 0);
        } else if (Settings.RepeatAlbum != 0) {
            RewindToAlbumStart();
            PlayTrack(CurrentEntry(), Paused != 0);
        } else {
            PlayInNewAlbum();
        }
    }
    RestListMotion();
}

void PreviousTrack() {
    if (PlayListCount() == 0) {
        return;
    }
    if (PlayerEngineGetStatus(Player) == PlayerStatus::Playing) {
        PositionSeconds = static_cast<int32_t>(PlayerEngineGetPosition(Player) / 1000);
        if (DebugOn()) {
            Log(u"Prev %d", PositionSeconds);
        }
        if (PositionSeconds > kRestartAfterSeconds) {
            PlayerEngineSeek(Player, 0);
            RestListMotion();
            return;
        }
    }
    if (Settings.PlayShuffle != 0) {
        ShuffleTrack();
    } else if (CurrentIndex != 0) {
        MoveCurrent(-1);
        if (AlbumTrackIndex < 0) {
            PlayInNewAlbum();
        } else {
            PlayTrack(CurrentEntry(), Paused != 0);
        }
    }
    RestListMotion();
}

void NextAlbum() {
    if (PlayListCount() == 0) {
        return;
    }
    MoveCurrent(std::max(AlbumTrackCount() - 1 - AlbumTrackIndex, 0));
    NextInOrder();
}

void PreviousAlbum() {
    if (PlayListCount() == 0) {
        return;
    }
    MoveCurrent(-std::max(AlbumTrackIndex, 0));
    if (CurrentIndex != 0) {
        MoveCurrent(-1);
        const std::u16string& lastOfPrevious = CurrentEntry();
        LoadCover(lastOfPrevious);
        BuildAlbumTrackList(lastOfPrevious, true);
        MoveCurrent(-std::max(AlbumTrackCount() - 1, 0));
        AlbumTrackIndex = 0;
    }
    PlayTrack(CurrentEntry(), Paused != 0);
    RestListMotion();
}

void SelectAlbumTrack(int32_t k) {
    if (k < 0 || k >= AlbumTrackCount()) {
        return;
    }
    MoveCurrent(k - AlbumTrackIndex);
    AlbumTrackIndex = k;
    PlayTrack(AlbumTracks[k], false);
    RestListMotion();
}

void TogglePause() {
    if (TrackLoaded == 0) {
        return; // nothing has been opened to start or pause
    }
    const PlayerStatus status = PlayerEngineGetStatus(Player);
    if (status == PlayerStatus::Paused || status == PlayerStatus::Stopped) {
        FailedInARow = 0;
        SetProgressTimer(true);
        PlayerEnginePlay(Player);
        Paused = 0;
        if (DebugOn()) {
            Log(u"unpaused");
        }
    } else {
        SetProgressTimer(false);
        PlayerEnginePause(Player);
        Paused = 1;
        if (DebugOn()) {
            Log(u"paused");
        }
    }
}

void ProgressTick() {
    // A tick already queued when playback paused or stopped: nothing moves, nothing stalls.
    if (Paused != 0) {
        return;
    }
    const auto reading = static_cast<int32_t>(PlayerEngineGetPosition(Player));
    if (reading == LastPositionMs) {
        if (++StallCount > kStallLimit) {
            TrackFailed();
        }
        return;
    }
    FailedInARow = 0;
    LastPositionMs = reading;
    StallCount = 0;
    PositionSeconds = reading / 1000;
    RenderTimeTexts();
}

} // namespace zeplo
