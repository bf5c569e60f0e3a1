#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

class PlayerEngine;

// What the now-playing screen shows of the playing track.
extern std::u16string TitleText;
extern std::u16string ArtistText;
extern std::u16string AlbumText;
// The title of one row of the track list.
extern std::u16string RowTitle;
// The last output of FormatTime.
extern std::u16string TimeText;

// Title, artist and album of the file open in engine, with the title from the path when its tags
// have none. False without an engine (the texts are then empty).
bool LoadTrackInfo(PlayerEngine* engine, const std::u16string& path);
// RowTitle likewise, the title alone.
bool LoadRowTitle(PlayerEngine* engine, const std::u16string& path);

// The file name without its extension (from the name's last "."), at most a tag's length; empty for
// a file directly in the root, whose only separator is not searched.
std::u16string TitleFromPath(const std::u16string& path);

// Minutes and seconds, "-" in front of a negative time: 75 gives "1:15", -59 gives "-0:59".
void FormatTime(int32_t seconds);

} // namespace zeplo
