#include "platform/display/DisplayBackend.h"
#include "platform/window/SdlDisplayTarget.h"
#include <SDL.h>
#include <cerrno>
#include <cstring>

namespace zeplo {
namespace {

// The back buffer goes to a streaming RGB565 texture of the window's renderer, which scales it to
// the window if the two differ.
class SdlDisplay final : public DisplayBackend {
public:
    explicit SdlDisplay(SDL_Window* window) : window_(window) {}

    ~SdlDisplay() override {
        // Once SDL has shut down or the window is gone, so are the renderer and the texture.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetWindowFromID(windowId_) != window_) {
            return;
        }
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        if (ownsRenderer_ && renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
    }

    bool Open(FrameLayout& layout, std::string& error) override {
        if (window_ == nullptr) {
            errno = ENODEV;
            error = "SDL: no window";
            return false;
        }
        windowId_ = SDL_GetWindowID(window_);
        renderer_ = SDL_GetRenderer(window_);
        if (renderer_ == nullptr) {
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
            ownsRenderer_ = renderer_ != nullptr;
        }
        if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0 ||
            width_ <= 0 || height_ <= 0) {
            return Failed(error);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width_,
                                     height_);
        if (texture_ == nullptr) {
            return Failed(error);
        }
        layout.FrameBuffer = nullptr;
        layout.Width = width_;
        layout.Height = height_;
        layout.XStride = 2;
        layout.YStride = width_ * 2;
        layout.BitsPerPixel = 16;
        layout.FormatFlags = DisplayFormatRgb565;
        return true;
    }

    bool Headless() const override {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
               std::strcmp(driver, "dummy") == 0;
    }

    uint32_t RefreshPeriodMs() const override {
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) {
            return 0;
        }
        return static_cast<uint32_t>((1000 + mode.refresh_rate / 2) / mode.refresh_rate);
    }

    bool Present(const uint16_t* pixels, const FrameLayout&) override {
        if (SDL_UpdateTexture(texture_, nullptr, pixels, width_ * 2) != 0 ||
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
            return false;
        }
        SDL_RenderPresent(renderer_);
        return true;
    }

private:
    bool Failed(std::string& error) {
        errno = ENODEV;
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }

    SDL_Window* window_;
    uint32_t windowId_ = 0;
    SDL_Renderer* renderer_ = nullptr;
    bool ownsRenderer_ = false;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace

std::unique_ptr<DisplayBackend> CreateSdlDisplay(DisplayTarget* target) {
    const auto* sdl = dynamic_cast<const SdlDisplayTarget*>(target);
    return std::make_unique<SdlDisplay>(sdl != nullptr ? sdl->Window : nullptr);
}

} // namespace zeplo
