#pragma once
#include <cstdint>

namespace zeplo {

// Where the rows of the scrolling lists lie, in layout units below each list's offset: the file
// list's rows start under its header, the album list's under its top margin, the track list's
// under the now-playing top bar (whose height in pixels comes on top). A held row's highlight is
// measured from 20 units.
inline constexpr int32_t kFileRowsTop = 50;
inline constexpr int32_t kAlbumRowsTop = 25;
inline constexpr int32_t kTrackRowsTop = 32;
inline constexpr int32_t kHighlightRowsTop = 20;

} // namespace zeplo
