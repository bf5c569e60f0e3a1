/*
 * Opens picture files by program path and writes RGB565 pixels as PNG through libpng. WritePng
 * owns the temporary file and the libpng structures; WriteRows holds the setjmp and sends each row
 * through ExpandRow into the shared row buffer. A libpng error jumps back into WriteRows, which
 * returns false, so cleanup in WritePng runs on both outcomes. The target is replaced only after
 * the data has been written, synced and closed.
 */
#include "platform/image/ImageFile.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "platform/files/Path.h"

namespace zeplo {

namespace {

// libpng requires that an error handler does not return; the jump lands in the setjmp of
// WriteRows, which must still be running.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// One row of RGB565 (with optional 0..32 alpha) as 8-bit RGB or RGBA, the low bits filled from
// the high ones so white stays 255.
void ExpandRow(const uint8_t* pixels, int32_t width, int32_t xStep, const uint8_t* alpha, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x, pixels += xStep) {
        uint16_t p;
        // memcpy reads the pixel in the machine's byte order from any address, so pixels and xStep
        // need not keep it aligned.
        std::memcpy(&p, pixels, sizeof p);
        // White, 0xFFFF, gives r = 31 and g = 63, which expand to 248 | 7 = 255 and 252 | 3 = 255.
        const uint32_t r = p >> 11;
        const uint32_t g = (p >> 5) & 0x3F;
        const uint32_t b = p & 0x1F;
        *out++ = static_cast<uint8_t>((r << 3) | (r >> 2));
        *out++ = static_cast<uint8_t>((g << 2) | (g >> 4));
        *out++ = static_cast<uint8_t>((b << 3) | (b >> 2));
        if (alpha != nullptr) {
            // Weight a is a x 8 of 255, so that the loader's alpha >> 3 gives a back; 32 is opaque.
            *out++ = alpha[x] >= 32 ? 255 : static_cast<uint8_t>(alpha[x] << 3);
        }
    }
}

// Lives in WritePng's frame, outside WriteRows, so a jump skips no destructor and the pointers are
// still there to be freed.
struct PngWriteState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<uint8_t> Row;
};

bool WriteRows(PngWriteState& state, std::FILE* file, const uint8_t* pixels, int32_t width, int32_t height,
               int32_t xStep, int32_t yStep, const uint8_t* alpha) {
    if (setjmp(png_jmpbuf(state.Png)) != 0) {
        return false;
    }
    png_init_io(state.Png, file);
    png_set_IHDR(state.Png, state.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha != nullptr ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.Png, state.Info);
    for (int32_t y = 0; y < height; ++y) {
        ExpandRow(pixels + static_cast<ptrdiff_t>(y) * yStep, width, xStep,
                  alpha != nullptr ? alpha + static_cast<ptrdiff_t>(y) * width : nullptr, state.Row.data());
        png_write_row(state.Png, state.Row.data());
    }
    png_write_end(state.Png, state.Info);
    return true;
}

} // namespace

std::FILE* OpenImageFile(const std::u16string& path, const char* mode) {
    return std::fopen(NativePath(path).c_str(), mode);
}

bool WritePng(const std::u16string& path, const uint8_t* pixels, int32_t width, int32_t height, int32_t xStep,
              int32_t yStep, const uint8_t* alpha) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    const std::string target = NativePath(path);
    // The same folder means the same file system, which rename needs in order to replace the
    // target in one step.
    const std::string temporary = target + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    PngWriteState state;
    // Four bytes a pixel are enough for RGBA; an RGB row uses the first three quarters.
    state.Row.resize(static_cast<size_t>(width) * 4);
    state.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    state.Info = state.Png != nullptr ? png_create_info_struct(state.Png) : nullptr;
    bool written =
        state.Info != nullptr && WriteRows(state, file, pixels, width, height, xStep, yStep, alpha);
    png_destroy_write_struct(&state.Png, &state.Info);
    // The data reaches the disk before the rename, so that a power loss does not leave the target
    // name on unwritten contents. Here and in the next line written stands last, because && would
    // otherwise skip the calls after a failure and leave the file open.
    written = std::fflush(file) == 0 && fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zeplo
