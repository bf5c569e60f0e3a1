#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zeplo {

class Display;
class Surface;

enum class ImageFit : int32_t {
    Natural = 0, // the picture's own size
    FitBox = 4,  // the largest size of its aspect ratio inside the box (smaller pictures grow)
};

// Decodes a PNG or JPEG file into the Surface: RGB565 pixels, and an alpha plane of 0..31 when
// the picture has transparency (an alpha channel or a PNG tRNS chunk); JPEGs never have one.
// A fitted picture is decoded near the box size and filtered down to it, never converted at its
// full size. A box of 0 x 0 is the screen as the user holds it. False for a missing, foreign,
// truncated or corrupt file; the Surface is then left empty.
bool LoadImageFile(Surface& surface, const Display* display, const std::u16string& path, ImageFit fit,
                   int32_t boxWidth, int32_t boxHeight);
// The same from a picture held in memory.
bool LoadImageMemory(Surface& surface, const Display* display, const uint8_t* data, size_t size, ImageFit fit,
                     int32_t boxWidth, int32_t boxHeight);

// Writes the Surface (with its alpha plane, if it has one) as a PNG file; for tests and screenshots.
bool SaveSurfacePng(const Surface& surface, const std::u16string& path);
// Writes the Display's back buffer, in the frame buffer's native orientation, as a PNG file.
bool SaveBackBufferPng(const Display& display, const std::u16string& path);

} // namespace zeplo
