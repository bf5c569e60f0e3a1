// What the desktop knows the SDL window by: its class, which the desktop entry names, and its icon.
#include "platform/window/SdlWindow.h"

#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageFile.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

namespace zeplo {
namespace {

// The decoded picture as 32-bit ARGB, the layout SDL's icons take.
class ArgbRows final : public ImageRowSink {
public:
    bool Begin(int32_t width, int32_t height, int32_t channels) override {
        width_ = width;
        height_ = height;
        channels_ = channels;
        pixels_.reserve(static_cast<size_t>(width) * height);
        return width > 0 && height > 0 && width <= kMaxIconSide && height <= kMaxIconSide;
    }
    bool Row(const uint8_t* pixels) override {
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* p = pixels + static_cast<size_t>(x) * channels_;
            const uint32_t alpha = channels_ == 4 ? p[3] : 0xFF;
            pixels_.push_back((alpha << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
        }
        return true;
    }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    std::vector<uint32_t>& Pixels() { return pixels_; }

private:
    static constexpr int32_t kMaxIconSide = 512;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 3;
    std::vector<uint32_t> pixels_;
};

} // namespace

void NameSdlWindowClass() {
    // X11 takes the class from here, Wayland its application id; the desktop entry zeplo.desktop
    // says StartupWMClass=Zeplo, and a Wayland compositor matches the id against the entry's name.
    // Whatever the user has set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "Zeplo", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zeplo", 0);
}

void SdlWindow::SetIcon(const std::u16string& picture) {
    std::FILE* file = window_ != nullptr ? OpenImageFile(picture, "rb") : nullptr;
    if (file == nullptr) {
        return;
    }
    ArgbRows rows;
    ImageHeader header;
    const std::unique_ptr<ImageDecoder> decoder = ImageDecoder::Open(file);
    const bool decoded = decoder != nullptr && decoder->ReadHeader(header) && decoder->Decode(0, 0, rows) &&
                         rows.Pixels().size() == static_cast<size_t>(rows.Width()) * rows.Height();
    std::fclose(file);
    if (!decoded) {
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rows.Pixels().data(), rows.Width(), rows.Height(),
                                                           32, rows.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

} // namespace zeplo
