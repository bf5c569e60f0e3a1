#pragma once
#include "gfx/Surface.h"

#include <cstdint>
#include <string>

namespace zeplo {

// The current album's picture at cover and thumbnail size, and the reflection of the picture shown.
extern Surface CoverImage;
extern Surface ThumbImage;
extern Surface ReflectionImage;
// True when the album's own picture loaded; otherwise the skin's default pictures are shown.
extern bool CoverFound;

// Where the picture shown comes from, for those who show it elsewhere (the desktop's media controls).
enum class CoverKind : uint8_t {
    Default,  // the skin's picture
    File,     // a picture file of the folder: Path
    Embedded, // the picture inside the track at Path
};
struct CoverSourceRecord {
    CoverKind Kind = CoverKind::Default;
    std::u16string Path;
};
extern CoverSourceRecord CoverSource;

// The cover of the folder holding the file at path: its "cover.jpg", else its "folder.jpg" (either in any
// letter case), else the picture embedded in the file itself, else the skin's default picture. Places the
// picture in ScreenLayout and makes its reflection.
void LoadCover(const std::u16string& path);

// The picture embedded in the track at path as the cover; false, with nothing changed, when it has none
// that loads.
bool ShowEmbeddedCover(const std::u16string& path);

// Places the large cover picture: centred, 50 layout units above the bottom, never above the top,
// with its reflection right below it.
void PlaceCover(const Surface& picture);

// Whether path names a file that can be opened for reading.
bool FileExists(const std::u16string& path);

} // namespace zeplo
