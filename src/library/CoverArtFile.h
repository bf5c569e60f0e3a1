#pragma once
#include <cstddef>
#include <string>

namespace zeplo {

// The cover the now-playing screen shows, as a file that others can open (the desktop's media controls
// take a URI): a folder's picture is its own file and the skin's picture its own; a picture inside a
// track is written once into $XDG_CACHE_HOME/zeplo/covers/, named by its content, and the folder is
// emptied of the others whenever they would exceed kCoverCacheBytes or kCoverCacheFiles. Empty when
// there is no file to give. Interface thread.
std::u16string ShownCoverFile();

inline constexpr size_t kCoverCacheBytes = 16 * 1024 * 1024;
inline constexpr size_t kCoverCacheFiles = 64;

} // namespace zeplo
