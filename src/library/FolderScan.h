#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeplo {

// Whether a name is a music file's: its extension, in any letter case, is one of a format the engine
// plays (".mp2", ".mp3", ".ogg", ".wav" and those the loaded plug-ins declare). Only the name counts,
// so a folder named "x.mp3" is a music file and is never entered.
bool IsMusicFileName(std::u16string_view name);

// The name a list row shows for a path: the text after its last "/", the whole path without one.
std::u16string_view RowLabel(std::u16string_view path);

// Appends the path of every music file under folder, at any depth, in the order the file system
// gives, and returns how many. Hidden folders are not searched; a folder reached twice in one walk
// (through a link to a folder already walked, or a link loop) is searched only the first time. A folder
// that cannot be read, or vanishes meanwhile, adds nothing.
int32_t ScanMusicFiles(std::u16string_view folder, std::vector<std::u16string>& entries);
// The same for the files directly in folder, without searching its subfolders.
int32_t ScanAlbumFiles(std::u16string_view folder, std::vector<std::u16string>& entries);
// Whether folder holds a visible folder; "/windows" in any case is taken to without looking.
bool HasSubfolder(std::u16string_view folder);
// Appends "/" followed by the name of each visible folder directly in folder; returns how many.
int32_t ScanSubfolders(std::u16string_view folder, std::vector<std::u16string>& entries);

} // namespace zeplo
