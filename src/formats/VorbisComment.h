#pragma once
#include <string_view>

#include "formats/TrackInfo.h"

namespace zeplo {

// One "KEY=value" entry of a Vorbis comment block (Ogg Vorbis, Opus, FLAC) into a TrackInfo: the key
// is matched without regard to case; TITLE, ARTIST, ALBUM, COMMENT or DESCRIPTION, GENRE, the year of
// DATE and TRACKNUMBER are kept, whole texts up to the record's capacity. False for any other entry.
bool ApplyVorbisComment(std::string_view comment, TrackInfo& info);

} // namespace zeplo
