#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace zeplo {

// Opens a picture file by its program path; nullptr when it cannot be opened.
std::FILE* OpenImageFile(const std::u16string& path, const char* mode);

// Writes 16-bit RGB565 pixels as an 8-bit RGB PNG, or RGBA when alpha (weights 0..32, one byte
// a pixel, packed rows of width bytes) is given. xStep and yStep are the byte distances between
// neighbouring pixels, so a back buffer with its own layout can be written as it stands. The
// file is written beside the target and renamed over it, so a failed write leaves no half file.
bool WritePng(const std::u16string& path, const uint8_t* pixels, int32_t width, int32_t height, int32_t xStep,
              int32_t yStep, const uint8_t* alpha = nullptr);

} // namespace zeplo
