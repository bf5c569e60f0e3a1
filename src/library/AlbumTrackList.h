#pragma once
#include "library/ListPicture.h"

#include <cstdint>
#include <string>

namespace zeplo {

// The current album's track list as the now-playing screen shows it: one row per track with its
// number, title and length, from picture row 6 on.
extern ListPicture TrackListImage;
extern int32_t TrackListScrollLimit;
extern int32_t TrackListScrollOffset;

// The folder of the album whose tracks AlbumTracks holds; empty before the first list is built.
extern std::u16string AlbumFolder;

// The place of path in AlbumTracks, or -1: the exact path first, so that of two names that differ only
// in letter case the right one is marked, then one that differs only in case.
int32_t AlbumPlaceOf(const std::u16string& path);

// Where the playing mark stands in its row (pixels), clear of the title: the track numbers end
// before it.
int32_t TrackMarkX();

// The folder whose files make the album of the track at path: everything before its last "/" (the
// root for a file directly in it).
std::u16string AlbumFolderOf(const std::u16string& path);

// Rebuilds AlbumTracks, its picture and the track-count text for the album of the track at path.
// AlbumTrackIndex becomes the current entry's place in it (-1 when it is not there), or 0 with startAtTop.
void BuildAlbumTrackList(const std::u16string& path, bool startAtTop);

// One row's title and length text, read through InfoEngine. False only without InfoEngine.
bool ReadTrackRow(const std::u16string& path, std::u16string& title, std::u16string& length);

} // namespace zeplo
