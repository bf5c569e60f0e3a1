#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

// After jpeglib.h, which it needs.
#include <jerror.h>

#include "platform/image/ImageDecoder.h"

namespace zeplo {

namespace {

// Progressive pictures keep all their coefficients in memory, at the full size even when the output
// is scaled down: 6 bytes a pixel at 4:4:4, so a 6000 x 4000 cover would take 144 MB. The boards this
// runs on may have 512 MB in all, so beyond this bound the picture fails (the caller shows its
// default) before anything is allocated for it. A bound of 64 MB still holds 11 megapixels at 4:4:4
// and 22 at 4:2:0; a baseline picture needs a few rows whatever its size.
constexpr long kMaxDecoderMemory = 64L * 1024 * 1024;

struct JpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->Jump, 1);
}

// Data that ends early or breaks off mid-scan is only a warning to libjpeg, which fills the rest
// with grey; a picture like that is refused. Other warnings (stray bytes between markers) are
// harmless.
void OnJpegMessage(j_common_ptr info, int level) {
    if (level != -1) {
        return;
    }
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        OnJpegError(info);
    default:
        break;
    }
}

uint8_t Multiply255(uint32_t a, uint32_t b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

class JpegDecoder final : public ImageDecoder {
public:
    explicit JpegDecoder(std::FILE* file) : file_(file) {
        std::memset(&info_, 0, sizeof info_);
        std::memset(&errors_, 0, sizeof errors_);
    }
    ~JpegDecoder() override { jpeg_destroy_decompress(&info_); }

    bool ReadHeader(ImageHeader& header) override;
    bool Decode(int32_t minWidth, int32_t minHeight, ImageRowSink& sink) override;

private:
    void ChooseScale(int32_t minWidth, int32_t minHeight);
    void ToBgr(const uint8_t* cmyk, uint8_t* bgr) const;

    std::FILE* file_;
    jpeg_decompress_struct info_;
    JpegErrors errors_;
    bool headerRead_ = false;
    // Row buffers live in the object so that nothing with a destructor sits between setjmp and a jump.
    std::vector<uint8_t> row_;
    std::vector<uint8_t> bgr_;
};

bool JpegDecoder::ReadHeader(ImageHeader& header) {
    info_.err = jpeg_std_error(&errors_.Manager);
    errors_.Manager.error_exit = OnJpegError;
    errors_.Manager.emit_message = OnJpegMessage;
    if (setjmp(errors_.Jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&info_);
    info_.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_stdio_src(&info_, file_);
    if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    headerRead_ = true;
    header.Width = static_cast<int32_t>(info_.image_width);
    header.Height = static_cast<int32_t>(info_.image_height);
    header.HasAlpha = false;
    return true;
}

void JpegDecoder::ChooseScale(int32_t minWidth, int32_t minHeight) {
    // The IDCT can output M/8 of the size for M = 1..8; the smallest that still covers the box
    // leaves the least work for the filter that follows.
    const int64_t width = info_.image_width;
    const int64_t height = info_.image_height;
    unsigned eighths = 1;
    while (eighths < 8 && ((width * eighths + 7) / 8 < minWidth || (height * eighths + 7) / 8 < minHeight)) {
        ++eighths;
    }
    info_.scale_num = eighths;
    info_.scale_denom = 8;
}

void JpegDecoder::ToBgr(const uint8_t* cmyk, uint8_t* bgr) const {
    // Adobe's files store CMYK inverted (0 is full ink); others store it plainly.
    const bool inverted = info_.saw_Adobe_marker != 0;
    for (JDIMENSION x = 0; x < info_.output_width; ++x, cmyk += 4, bgr += 3) {
        const uint32_t k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            bgr[2 - c] = Multiply255(inverted ? cmyk[c] : 255u - cmyk[c], k);
        }
    }
}

bool JpegDecoder::Decode(int32_t minWidth, int32_t minHeight, ImageRowSink& sink) {
    if (!headerRead_) {
        return false;
    }
    if (setjmp(errors_.Jump) != 0) {
        return false;
    }
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (minWidth > 0 || minHeight > 0) {
        ChooseScale(minWidth, minHeight);
    }
    jpeg_start_decompress(&info_);
    const auto width = static_cast<int32_t>(info_.output_width);
    const auto height = static_cast<int32_t>(info_.output_height);
    if (!sink.Begin(width, height, 3)) {
        jpeg_abort_decompress(&info_);
        return false;
    }
    row_.resize(static_cast<size_t>(width) * info_.output_components);
    bgr_.resize(static_cast<size_t>(width) * 3);
    while (info_.output_scanline < info_.output_height) {
        JSAMPROW row = row_.data();
        if (jpeg_read_scanlines(&info_, &row, 1) != 1) {
            return false;
        }
        if (cmyk) {
            ToBgr(row_.data(), bgr_.data());
        }
        if (!sink.Row(cmyk ? bgr_.data() : row_.data())) {
            jpeg_abort_decompress(&info_);
            return false;
        }
    }
    // Whatever follows the last row (markers, trailing bytes) cannot change the picture.
    jpeg_abort_decompress(&info_);
    return true;
}

} // namespace

std::unique_ptr<ImageDecoder> CreateJpegDecoder(std::FILE* file) {
    return std::make_unique<JpegDecoder>(file);
}

} // namespace zeplo
