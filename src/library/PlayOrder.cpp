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
int32_t PlannedNext = -1;

namespace {

constexpr uint32_t kProgressPeriodMs = 500;
// Readings in a row that may show the same position before the track counts as stuck.
constexpr uint8_t kStallLimit = 3;
// Seconds into a track after which "previous" starts it again.
constexpr int32_t kRestartAfterSeconds = 2;

// Tracks in a row that ended in an error or never moved; a track heard playing clears it.
int32_t FailedInARow = 0;

// The settings the planned next entry was chosen under.
uint8_t PlannedShuffle = 0;
uint8_t PlannedRepeat = 0;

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

// Where path lies in the play list, or -1. Paths are exact there, and an album's tracks lie close
// together, so the search goes outward from the current entry.
int32_t PlayListIndexOf(const std::u16string& path) {
    const int32_t count = PlayListCount();
    for (int32_t d = 0; d < count; ++d) {
        for (const int32_t i : {CurrentIndex + d, CurrentIndex - d}) {
            if (i >= 0 && i < count && PlayList[i] == path) {
                return i;
            }
        }
    }
    return -1;
}

bool SameFolder(int32_t a, int32_t b) {
    return AlbumFolderOf(PlayList[a]) == AlbumFolderOf(PlayList[b]);
}

// The first entry of the run of entries around index that share its folder.
int32_t RunStart(int32_t index) {
    while (index > 0 && SameFolder(index - 1, index)) {
        --index;
    }
    return index;
}

// The album track's entry, or -1 when the play list lacks it (the folder changed since it was listed).
int32_t AlbumTrackEntry(int32_t k) {
    return k >= 0 && k < AlbumTrackCount() ? PlayListIndexOf(AlbumTracks[k]) : -1;
}

// The random entry a shuffle plays: of the album with "RepeatAlbum" on, else of the whole list; -1
// when there is none.
int32_t ShuffledIndex() {
    srand(TickCount());
    int32_t target = -1;
    if (Settings.RepeatAlbum != 0 && AlbumTrackCount() > 0) {
        target = AlbumTrackEntry(rand() % AlbumTrackCount());
    }
    if (target < 0 && PlayListCount() > 0) {
        // Also where the album has no files left to choose from.
        target = rand() % PlayListCount();
    }
    return target;
}

// Chooses the entry that follows the current one and tells the engine, so it can join the two.
void PlanNext() {
    PlannedShuffle = Settings.PlayShuffle;
    PlannedRepeat = Settings.RepeatAlbum;
    PlannedNext = PlayListCount() == 0        ? -1
                  : Settings.PlayShuffle != 0 ? ShuffledIndex()
                                              : NextInOrderIndex();
    // The next track's gain follows the play order it comes in.
    PlayerEngineSetReplayGain(Player, ReplayGainModeOf(Settings));
    PlayerEngineSetNextTrack(Player, PlannedNext >= 0 ? PlayList[PlannedNext] : std::u16string());
}

// What a track start shows: the length, the texts, the times and the count, from the engine's open
// track.
void ShowTrack(const std::u16string& path) {
    DurationSeconds = static_cast<int32_t>(PlayerEngineGetDuration(Player) / 1000);
    PositionSeconds = 0;
    LastPositionMs = 0;
    StallCount = 0;
    RenderTrackTitles(LoadTrackInfo(Player, path));
    RenderTimeTexts();
    PlaceTimeTexts();
    RenderTrackCount();
}

// Plays entry index: in the album on screen only its place there changes; a track of another folder
// brings its cover and its track list.
void PlayEntry(int32_t index) {
    CurrentIndex = index;
    const std::u16string& path = CurrentEntry();
    if (AlbumFolderOf(path) == AlbumFolder) {
        AlbumTrackIndex = AlbumPlaceOf(path);
        PlayTrack(path, Paused != 0);
        return;
    }
    LoadCover(path);
    PlayTrack(path, Paused != 0);
    BuildAlbumTrackList(path, false);
    PlanNext(); // in the album just listed
}

// The track k places on from the current one in the album, going round it (album repeat).
int32_t AlbumNeighbour(int32_t k) {
    const int32_t count = AlbumTrackCount();
    return AlbumTrackEntry(((AlbumTrackIndex + k) % count + count) % count);
}

bool InKnownAlbum() {
    return AlbumTrackIndex >= 0 && AlbumTrackIndex < AlbumTrackCount();
}

// Playback ends here until the next play request; the album line says why.
void StopWithNotice(const std::u16string& notice) {
    SetProgressTimer(false);
    FailedInARow = 0;
    Paused = 1;
    Log(u"%s", notice.c_str());
    AlbumText = notice;
    RenderTrackTitles(true);
}

void TrackFailed() {
    if (++FailedInARow >= kFailuresInARow) {
        static_assert(kFailuresInARow == 3, "the notice names the count");
        StopWithNotice(u"Stopped: 3 tracks failed");
    } else {
        NextTrack();
    }
}

} // namespace

void PlaybackStopped(int64_t reason) {
    if (reason == kStoppedNoOutput) {
        const std::u16string why = PlayerEngineGetOutputError(Player);
        Log(u"the audio output could not be opened: %s", why.empty() ? u"no device" : why.c_str());
        StopWithNotice(u"Stopped: no audio output");
    } else if (reason != kStoppedNormally) {
        TrackFailed();
    } else if (PlannedNext >= 0 && PlannedNext < PlayListCount()) {
        // The engine had no next track to go on to, or could not open it: the planned one plays.
        PlayEntry(PlannedNext);
        RestListMotion();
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
    PlayerEngineSetReplayGain(Player, ReplayGainModeOf(Settings));
    PlayerEngineOpen(Player, path);
    TrackLoaded = 1;
    if (keepPaused) {
        Paused = 1;
    } else {
        PlayerEnginePlay(Player);
        Paused = 0;
    }
    PlayerEngineSetNotifyWindow(Player, NotifyQueue());
    ShowTrack(path);
    PlanNext();
    // A track opened paused does not move, and its unchanging position must not count as a stall.
    SetProgressTimer(!keepPaused);
    return true;
}

void TrackAdvanced() {
    if (PlannedNext < 0 || PlannedNext >= PlayListCount()) {
        return;
    }
    CurrentIndex = PlannedNext;
    const std::u16string& path = CurrentEntry();
    if (DebugOn()) {
        Log(u"Next:%s", path.c_str());
    }
    if (AlbumFolderOf(path) == AlbumFolder) {
        AlbumTrackIndex = AlbumPlaceOf(path);
        ShowTrack(path);
    } else {
        LoadCover(path);
        ShowTrack(path);
        BuildAlbumTrackList(path, false);
    }
    PlanNext();
    RestListMotion();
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
    PlanNext(); // in the album just listed
    CurrentView = ViewMode::NowPlaying;
}

void RewindToAlbumStart() {
    const int32_t first = AlbumTrackEntry(0);
    if (first >= 0) {
        CurrentIndex = first;
        AlbumTrackIndex = 0;
    }
}

void ShuffleTrack() {
    const int32_t target = ShuffledIndex();
    if (target >= 0) {
        PlayEntry(target);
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

int32_t NextInOrderIndex() {
    if (Settings.RepeatAlbum != 0 && InKnownAlbum()) {
        const int32_t next = AlbumNeighbour(1);
        if (next >= 0) {
            return next;
        }
    }
    // Playback never ends by itself: after the last entry the list starts again.
    return CurrentIndex + 1 < PlayListCount() ? CurrentIndex + 1 : 0;
}

void NextInOrder() {
    if (PlayListCount() == 0) {
        return;
    }
    PlayEntry(NextInOrderIndex());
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
        return;
    }
    // The mirror of next: album repeat goes round the album, else the list's start is the end.
    const int32_t previous = Settings.RepeatAlbum != 0 && InKnownAlbum() ? AlbumNeighbour(-1) : -1;
    if (previous >= 0) {
        PlayEntry(previous);
    } else if (CurrentIndex != 0) {
        PlayEntry(CurrentIndex - 1);
    }
    RestListMotion();
}

void NextAlbum() {
    if (PlayListCount() == 0) {
        return;
    }
    int32_t target = 0;
    if (Settings.RepeatAlbum != 0 && AlbumTrackEntry(0) >= 0) {
        target = AlbumTrackEntry(0); // the album comes round again
    } else {
        // The first entry of another folder; after the last album the list starts again.
        for (int32_t i = CurrentIndex + 1; i < PlayListCount(); ++i) {
            if (!SameFolder(i, CurrentIndex)) {
                target = i;
                break;
            }
        }
    }
    PlayEntry(target);
    RestListMotion();
}

void PreviousAlbum() {
    if (PlayListCount() == 0) {
        return;
    }
    // At the first album the first track starts again.
    const int32_t start = RunStart(CurrentIndex);
    PlayEntry(start == 0 ? 0 : RunStart(start - 1));
    RestListMotion();
}

void SelectAlbumTrack(int32_t k) {
    if (k < 0 || k >= AlbumTrackCount()) {
        return;
    }
    const int32_t entry = AlbumTrackEntry(k);
    if (entry >= 0) {
        CurrentIndex = entry;
    }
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
    // Shuffle or album repeat changed: the track after this one is another, unless the engine has
    // taken it already (it plays, and the one after it is planned when it is heard).
    if ((PlannedShuffle != Settings.PlayShuffle || PlannedRepeat != Settings.RepeatAlbum) &&
        (PlannedNext < 0 || PlayerEngineHasNextTrack(Player) != 0)) {
        PlanNext();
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
    // The time texts follow when a frame shows them.
    PositionSeconds = reading / 1000;
}

} // namespace zeplo
