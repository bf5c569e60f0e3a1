#pragma once
// The engine's PlayerStatus::Paused is declared before this file's Paused, which would otherwise read
// as hiding it.
#include "core/EngineTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeplo {

// The play list, the position in it and the album around it, and every way of moving between tracks.
// Interface thread only.
//
// An album is a folder: its tracks are found in the play list by their paths, never by counting, since
// where a folder holds both files and subfolders its tracks do not all lie together in the list. The
// album moves go by runs of entries of one folder.

// A copy of the file list, taken when a track is started from it.
extern std::vector<std::u16string> PlayList;
inline int32_t PlayListCount() {
    return static_cast<int32_t>(PlayList.size());
}
// The current entry of PlayList.
extern int32_t CurrentIndex;
// The music files directly in the current track's folder, sorted with CompareNoCase.
extern std::vector<std::u16string> AlbumTracks;
inline int32_t AlbumTrackCount() {
    return static_cast<int32_t>(AlbumTracks.size());
}
// The current track's place in AlbumTracks; -1 before the first list is built.
extern int32_t AlbumTrackIndex;
// The user has paused: while set, moves open tracks without starting them.
extern int32_t Paused;
// A track has been opened in this run.
extern int32_t TrackLoaded;
extern int32_t DurationSeconds;
// The position in whole seconds, kept by the progress tick.
extern int32_t PositionSeconds;
// The progress tick's previous reading and how many equal readings followed it.
extern int32_t LastPositionMs;
extern uint8_t StallCount;
// Set by the touch handling: brings the track list's flick motion to rest after every move.
extern void (*StopListMotion)();

// The path of the current entry; empty while the play list is.
const std::u16string& CurrentEntry();

// Row k of the file list was tapped: the whole file list becomes the play list, from entry k.
void StartFromFileList(int32_t k);
// Row k of the track list was tapped.
void SelectAlbumTrack(int32_t k);
void NextTrack(); // shuffled or in order, as "PlayShuffle" says
void NextInOrder();
// The entry NextInOrder plays: the next of the album going round it with album repeat, else the
// next of the list, the first after the last.
int32_t NextInOrderIndex();
void PreviousTrack();
void NextAlbum();
void PreviousAlbum();
// A random track: of the album with "RepeatAlbum" on, else of the whole play list.
void ShuffleTrack();
// Back to the album's first track (the position only; nothing is played).
void RewindToAlbumStart();
void TogglePause();
// Opens path in Player, starts it unless keepPaused, and renders the now-playing texts. True.
bool PlayTrack(const std::u16string& path, bool keepPaused);
// The 500 ms progress tick: the position, and the move past a track that is stuck.
void ProgressTick();
// The engine stopped by itself. After a track's end or its failure the next track plays; an output
// that cannot be opened is no fault of the track, so playback stops there, saying why on the
// now-playing screen and in the log, and the next play request tries again. So does a run of
// kFailuresInARow tracks that fail to play, instead of cycling through the list for ever.
void PlaybackStopped(int64_t reason);
inline constexpr int32_t kFailuresInARow = 3;
// The engine has gone on to the track planned after the current one (MSG_ENGINE_TRACK): it becomes
// the current entry, with its album, texts and times, as a move to it would make them, and the one
// after it is planned.
void TrackAdvanced();
// The entry the engine plays when the current track ends, told to it at every track start and again
// when shuffle or album repeat change; -1 when none.
extern int32_t PlannedNext;

} // namespace zeplo
