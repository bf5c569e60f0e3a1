/*
 * Reads PNG pictures through libpng and hands them to a sink as 8-bit BGR or BGRA rows. ReadHeader
 * has to succeed first: it creates the libpng structures, sets the limits, reads up to the pixel
 * data and keeps the size and alpha flag in header_. Decode then sets up the conversions and
 * passes on one row at a time, or collects the whole picture first when it is interlaced. A libpng
 * error jumps back into the running method, which returns false, and the destructor frees the
 * structures.
 */
#include <csetjmp>
#include <vector>

#include <png.h>

#include "platform/image/ImageDecoder.h"

namespace zeplo {

namespace {

// Larger sides are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxSide = 16384;
// Bounds what libpng may allocate for a single chunk, such as a compressed text or colour profile
// that unpacks to far more than its size in the file.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// libpng reports errors through here; the jump lands in the setjmp of the call that is running.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr; decoding goes on after them.
void OnPngWarning(png_structp, png_const_charp) {}

class PngDecoder final : public ImageDecoder {
public:
    explicit PngDecoder(std::FILE* file) : file_(file) {}
    // Also cleans up after a ReadHeader that failed halfway, when info_ may still be null. The
    // file stays open, as it belongs to the caller.
    ~PngDecoder() override {
        if (png_ != nullptr) {
            png_destroy_read_struct(&png_, &info_, nullptr);
        }
    }

    bool ReadHeader(ImageHeader& header) override;
    bool Decode(int32_t minWidth, int32_t minHeight, ImageRowSink& sink) override;

private:
    bool DecodeRows(ImageRowSink& sink);

    std::FILE* file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    ImageHeader header_;
    // Buffers live in the object so that nothing with a destructor sits between setjmp and a jump.
    std::vector<uint8_t> pixels_;
    std::vector<png_bytep> rows_;
};

bool PngDecoder::ReadHeader(ImageHeader& header) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png_ == nullptr) {
        return false;
    }
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
        return false;
    }
    if (setjmp(png_jmpbuf(png_)) != 0) {
        return false;
    }
    png_init_io(png_, file_);
    png_set_user_limits(png_, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png_, kMaxChunkBytes);
    png_read_info(png_, info_);
    const png_byte colourType = png_get_color_type(png_, info_);
    header_.Width = static_cast<int32_t>(png_get_image_width(png_, info_));
    header_.Height = static_cast<int32_t>(png_get_image_height(png_, info_));
    header_.HasAlpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    header = header_;
    return true;
}

// The minimum size is ignored and the rows come at natural size, since PNG has no reduced-size
// decoding.
bool PngDecoder::Decode(int32_t, int32_t, ImageRowSink& sink) {
    // After a failed ReadHeader the width is still 0, so decoding is refused.
    if (png_ == nullptr || info_ == nullptr || header_.Width <= 0) {
        return false;
    }
    return DecodeRows(sink);
}

bool PngDecoder::DecodeRows(ImageRowSink& sink) {
    // The jump target must be set again: the one from ReadHeader belongs to a frame that has
    // returned, and jumping there is undefined.
    if (setjmp(png_jmpbuf(png_)) != 0) {
        return false;
    }
    const png_byte colourType = png_get_color_type(png_, info_);
    // Everything becomes 8-bit BGR, or BGRA when the picture has transparency.
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_bgr(png_);
    // Palette pictures carry the colour flag too and are expanded to RGB above, so only the grey
    // types need this.
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png_);
    }
    // Gives 1 for a plain picture and 7 for an interlaced one.
    const int passes = png_set_interlace_handling(png_);
    // Fixes the conversions requested above; only after this do the channel count and row size
    // describe the converted rows.
    png_read_update_info(png_, info_);
    const int32_t channels = png_get_channels(png_, info_);
    const size_t rowBytes = png_get_rowbytes(png_, info_);
    const int32_t width = header_.Width;
    const int32_t height = header_.Height;
    // Sinks are promised tightly packed rows: 100 pixels with alpha must take exactly 4 channels
    // and 400 bytes.
    if (channels != (header_.HasAlpha ? 4 : 3) || rowBytes != static_cast<size_t>(width) * channels) {
        return false;
    }
    if (!sink.Begin(width, height, channels)) {
        return false;
    }
    if (passes == 1) {
        pixels_.resize(rowBytes);
        for (int32_t y = 0; y < height; ++y) {
            png_read_row(png_, pixels_.data(), nullptr);
            if (!sink.Row(pixels_.data())) {
                return false;
            }
        }
        return true;
    }
    // An interlaced picture is complete only after its last pass, so it is held whole.
    if (int64_t{width} * height > kMaxImagePixels) {
        // Sides within kMaxSide can still be too much together: 16384 x 16384 is four times
        // kMaxImagePixels. The sink has already had Begin by then, and gets no rows.
        return false;
    }
    pixels_.resize(rowBytes * height);
    rows_.resize(height);
    for (int32_t y = 0; y < height; ++y) {
        // These point into pixels_, which must not be resized until the last row has gone to the
        // sink.
        rows_[y] = pixels_.data() + rowBytes * y;
    }
    png_read_image(png_, rows_.data());
    for (int32_t y = 0; y < height; ++y) {
        if (!sink.Row(rows_[y])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<ImageDecoder> CreatePngDecoder(std::FILE* file) {
    return std::make_unique<PngDecoder>(file);
}

} // namespace zeplo
