#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zeplo {

// The play lists people paste for a station: .pls ("[playlist]", File1=...) and .m3u/.m3u8 (one entry a
// line, "#" lines are comments). An HLS list (#EXT-X-...) names segments of a few seconds, not a
// station, and is told apart so that it can be refused.
enum class PlaylistKind { None, Pls, M3u, Hls };

// The largest list read; a station's list is a few hundred bytes.
inline constexpr size_t kPlaylistByteLimit = 65536;

// Whether an answer is a play list: by its content type, else by the first bytes of its body (start),
// else by the extension of its path. An audio type other than the lists' own is never a list.
PlaylistKind SniffPlaylist(std::string_view contentType, std::string_view path, std::string_view start);

// The kind of a list's whole text (BOM and blank lines allowed before its first line).
PlaylistKind PlaylistKindOf(std::string_view text);

// The entries of a .pls (in the order of their numbers) or .m3u text, as written (not resolved).
std::vector<std::string> PlaylistEntries(std::string_view text);

// A path that names a play list file by its extension (.pls, .m3u, .m3u8 in any case).
bool HasPlaylistExtension(std::u16string_view path);

// The entries of a play list file, in order: URLs as written, and files of this machine (absolute,
// relative to the list's folder, or file:// URIs) as absolute paths. False, with nothing, when the
// file cannot be read or holds more than kPlaylistByteLimit bytes.
bool ReadPlaylistFile(const std::u16string& path, std::vector<std::u16string>& entries);

} // namespace zeplo
