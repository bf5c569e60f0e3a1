#pragma once
#include <cstdint>

namespace zeplo {

// The moves between the album list and the file list that touch and keys make.

// Rescans the file list of ListFolder and, when it found files, asks the worker to draw their rows.
void ListMusicFiles();
// Lists the music files of BrowseFolder and shows the file list, asking the worker for its rows.
void OpenFileList();
// A tap on row k of the album list: row 0 opens the file list of BrowseFolder; a further row enters
// that folder and shows its album list. True when a folder was entered.
bool TapAlbumRow(int32_t row);
// Up from the album list to the folder above BrowseFolder (the root stays the root).
void GoUpFolder();
// Back from the file list to the album list it was opened from.
void ReturnToAlbumList();

} // namespace zeplo
