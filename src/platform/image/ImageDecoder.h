#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zeplo {

struct ImageHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    bool HasAlpha = false; // an alpha channel, or a transparent colour (PNG tRNS)
};

// Receives a decoded picture row by row, top row first: bytes blue, green, red, alpha when the
// picture has alpha (channels 4), blue, green, red otherwise (channels 3), the orders the
// Surface conversions take.
class ImageRowSink {
public:
    virtual ~ImageRowSink() = default;
    // Called once, before the first row, with the size the rows come in. False stops decoding.
    virtual bool Begin(int32_t width, int32_t height, int32_t channels) = 0;
    virtual bool Row(const uint8_t* pixels) = 0;
};

// A PNG or JPEG picture read from an open file. Corrupt and truncated files fail cleanly: the
// libraries' errors end the call with false and free what they allocated.
class ImageDecoder {
public:
    // Recognises the file by its signature; nullptr for anything but PNG and JPEG. The file stays
    // the caller's and must outlive the decoder.
    static std::unique_ptr<ImageDecoder> Open(std::FILE* file);

    virtual ~ImageDecoder() = default;
    virtual bool ReadHeader(ImageHeader& header) = 0;
    // Decodes after ReadHeader. A format that can shrink while decoding (JPEG's DCT scaling) comes
    // out at the smallest such size still at least minWidth x minHeight; 0 x 0 asks for the
    // natural size.
    virtual bool Decode(int32_t minWidth, int32_t minHeight, ImageRowSink& sink) = 0;
};

std::unique_ptr<ImageDecoder> CreatePngDecoder(std::FILE* file);
std::unique_ptr<ImageDecoder> CreateJpegDecoder(std::FILE* file);

// Largest picture decoded whole: interlaced PNGs and natural-size loads need this many pixels
// in memory at once.
constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

} // namespace zeplo
