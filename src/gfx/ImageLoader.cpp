/*
 * Loads pictures into a Surface and writes Surfaces and the back buffer out as PNG. Both loaders
 * turn their input into a FILE and pass it to LoadAndClose, which runs LoadImageStream and closes
 * the file. There the header fixes the final size, the Surface is sized for it, and the decoder
 * pushes rows through SurfaceRows, by way of a resampler when the size differs. Failures leave the
 * Surface with zero size.
 */
#include "gfx/ImageLoader.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "gfx/Display.h"
#include "gfx/Surface.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageFile.h"
#include "platform/image/RowResampler.h"

namespace zeplo {

namespace {

// Converts decoded rows straight into a Surface already sized for them.
class SurfaceRows final : public ImageRowSink {
public:
    SurfaceRows(Surface& surface, bool withAlpha) : surface_(surface), withAlpha_(withAlpha) {}

    // Row writes without checking sizes, so rows of another width or channel count than the
    // Surface was sized for are refused here.
    bool Begin(int32_t width, int32_t height, int32_t channels) override {
        return width == surface_.Width && height == surface_.Height && (channels == 4) == withAlpha_;
    }
    bool Row(const uint8_t* pixels) override {
        if (row_ >= surface_.Height) {
            return false;
        }
        const size_t offset = static_cast<size_t>(row_++) * surface_.Width;
        if (withAlpha_) {
            ConvertBgra32ToSurfaceRow(pixels, surface_.Pixels + offset, surface_.Alpha + offset,
                                      surface_.Width);
        } else {
            ConvertBgr24ToSurfaceRow(pixels, surface_.Pixels + offset, surface_.Width);
        }
        return true;
    }
    // Catches a decoder that reports success after delivering too few rows.
    bool Complete() const { return row_ == surface_.Height; }

private:
    Surface& surface_;
    bool withAlpha_;
    int32_t row_ = 0;
};

// Empties the Surface by its size and alpha flag only; the pixel and alpha buffers are not touched
// here. Returns false so that callers can return it directly.
bool Fail(Surface& surface) {
    surface.Width = 0;
    surface.Height = 0;
    surface.HasAlpha = 0;
    return false;
}

bool LoadImageStream(Surface& surface, const Display* display, std::FILE* file, ImageFit fit,
                     int32_t boxWidth, int32_t boxHeight) {
    surface.Width = 0;
    surface.Height = 0;
    surface.HasAlpha = 0;
    std::unique_ptr<ImageDecoder> decoder = ImageDecoder::Open(file);
    ImageHeader header;
    if (!decoder || !decoder->ReadHeader(header) || header.Width <= 0 || header.Height <= 0) {
        return false;
    }
    int32_t width = header.Width;
    int32_t height = header.Height;
    if (fit == ImageFit::FitBox) {
        if (boxWidth == 0 && boxHeight == 0) {
            if (display == nullptr) {
                return false;
            }
            // The box is the screen as it is held: a 240 x 320 display at DMDO_90 gives 320 x 240.
            const int32_t orientation = GetDisplayOrientation();
            const bool upright = orientation == DMDO_0 || orientation == DMDO_180;
            boxWidth = upright ? display->Width : display->Height;
            boxHeight = upright ? display->Height : display->Width;
        }
        // Only 0 x 0 stands for the screen; a box with a single zero side fails.
        if (boxWidth <= 0 || boxHeight <= 0) {
            return false;
        }
        FitSize(boxWidth, boxHeight, width, height);
        // A sliver of a picture still shows as one pixel rather than not at all.
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    // Multiplied in 64 bits, since 65536 x 65536 would overflow 32, and checked before SizePixels
    // is asked for the memory.
    if (int64_t{width} * height > kMaxImagePixels || !surface.SizePixels(width, height)) {
        return Fail(surface);
    }
    if (header.HasAlpha && !surface.SizeAlpha()) {
        return Fail(surface);
    }
    SurfaceRows rows(surface, header.HasAlpha);
    // The resampler passes its finished rows on to rows, which therefore has to be declared first
    // and outlive it.
    RowResampler resampler(width, height, rows);
    // A fitted picture that already has the right size also skips the resampler.
    const bool natural = width == header.Width && height == header.Height;
    const bool decoded = natural ? decoder->Decode(0, 0, rows) : decoder->Decode(width, height, resampler);
    if (!decoded || !rows.Complete()) {
        return Fail(surface);
    }
    // Set only once all rows have arrived, so a failed load never claims an alpha plane.
    surface.HasAlpha = header.HasAlpha ? 1 : 0;
    return true;
}

// Decodes the picture and closes the file. The decoders' buffers are what can meet the end of memory
// here; the caller then shows its default picture, as for any picture that does not load.
bool LoadAndClose(Surface& surface, const Display* display, std::FILE* file, ImageFit fit, int32_t boxWidth,
                  int32_t boxHeight) {
    if (file == nullptr) {
        return Fail(surface);
    }
    bool loaded = false;
    // Caught here so that fclose below runs on this path too. The decoder, which reads from the
    // file, is already gone by then.
    try {
        loaded = LoadImageStream(surface, display, file, fit, boxWidth, boxHeight);
    } catch (const std::bad_alloc&) {
        loaded = Fail(surface);
    }
    std::fclose(file);
    return loaded;
}

} // namespace

bool LoadImageFile(Surface& surface, const Display* display, const std::u16string& path, ImageFit fit,
                   int32_t boxWidth, int32_t boxHeight) {
    // Stays null if building the path runs out of memory; LoadAndClose then empties the Surface
    // and returns false.
    std::FILE* file = nullptr;
    try {
        file = OpenImageFile(path, "rb");
    } catch (const std::bad_alloc&) {
        // The path's bytes could not be made: the same as a picture that does not open.
    }
    return LoadAndClose(surface, display, file, fit, boxWidth, boxHeight);
}

bool LoadImageMemory(Surface& surface, const Display* display, const uint8_t* data, size_t size, ImageFit fit,
                     int32_t boxWidth, int32_t boxHeight) {
    // Checked first because fmemopen given null would allocate a buffer of its own instead of
    // failing.
    if (data == nullptr || size == 0) {
        return Fail(surface);
    }
    // The cast only satisfies the signature, as "rb" never writes. The stream reads the caller's
    // bytes in place, so they must stay valid until this returns.
    return LoadAndClose(surface, display, fmemopen(const_cast<uint8_t*>(data), size, "rb"), fit, boxWidth,
                        boxHeight);
}

bool SaveSurfacePng(const Surface& surface, const std::u16string& path) {
    // Two bytes a pixel in packed rows. The alpha plane is passed only when HasAlpha is set,
    // whatever the pointer holds.
    return WritePng(path, reinterpret_cast<const uint8_t*>(surface.Pixels), surface.Width, surface.Height, 2,
                    surface.Width * 2, surface.HasAlpha != 0 ? surface.Alpha : nullptr);
}

bool SaveBackBufferPng(const Display& display, const std::u16string& path) {
    // XStep and YStep describe the packed back buffer, not the frame buffer's strides. Init must
    // have succeeded, as Destroy sets BackBuffer to null.
    return WritePng(path, display.BackBuffer, display.Width, display.Height, display.XStep, display.YStep);
}

} // namespace zeplo
