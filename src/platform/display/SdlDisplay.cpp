#include "platform/display/DisplayBackend.h"
#include "platform/display/SdlDisplayTarget.h"
#include <SDL.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

namespace zeplo {
namespace {

// Whether the machine has a GPU a renderer could use: a DRM render node. Without one SDL's renderer
// runs OpenGL in software, which costs tens of megabytes and threads for a picture we compose
// ourselves.
bool HasRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The back buffer goes to the window's surface (converted when the surface is not RGB565), or,
// where a GPU is there, to a streaming RGB565 texture of the window's renderer. When a window manager
// has resized the window, either path shows it at its own aspect with black bars beside it, by whole
// factors where the window allows (FitFrame).
class SdlDisplay final : public DisplayBackend {
public:
    SdlDisplay(SDL_Window* window, std::function<bool()> connectionLost)
        : window_(window), connectionLost_(std::move(connectionLost)) {}

    ~SdlDisplay() override {
        // Once SDL has shut down or the window is gone, so are the renderer and the texture.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetWindowFromID(windowId_) != window_ || Lost()) {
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
        const bool opened =
            renderer_ != nullptr || (HasRenderNode() && OpenRenderer()) ? OpenTexture() : OpenSurface();
        if (!opened) {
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

    const char* PathName() const override {
        return texture_ != nullptr ? "SDL renderer" : "SDL window surface";
    }

    bool Headless() const override {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
               std::strcmp(driver, "dummy") == 0;
    }

    uint32_t RefreshPeriodMs() const override {
        SDL_DisplayMode mode;
        if (Lost() || SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) {
            return 0;
        }
        // Rounded down: without vsync a frame every 16 ms on a 60 Hz screen now and then goes unseen,
        // where one every 17 ms would now and then show the same picture twice, a visible stop.
        return static_cast<uint32_t>(1000 / mode.refresh_rate);
    }

    bool Present(const uint16_t* pixels, const FrameLayout&) override {
        if (Lost()) {
            return false;
        }
        if (texture_ != nullptr) {
            int windowWidth = 0;
            int windowHeight = 0;
            SDL_GetRendererOutputSize(renderer_, &windowWidth, &windowHeight);
            const FramePlace place = FitFrame(width_, height_, windowWidth, windowHeight);
            const SDL_Rect target{place.X, place.Y, place.Width, place.Height};
            // Whole factors keep every pixel square and sharp; a frame shrunk to fit is filtered.
            SDL_SetTextureScaleMode(texture_,
                                    place.Width < width_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            if (SDL_UpdateTexture(texture_, nullptr, pixels, width_ * 2) != 0 ||
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer_) != 0 ||
                SDL_RenderCopy(renderer_, texture_, nullptr, &target) != 0) {
                return false;
            }
            SDL_RenderPresent(renderer_);
            return true;
        }
        return PresentToSurface(pixels);
    }

private:
    bool Lost() const { return connectionLost_ && connectionLost_(); }

    bool OpenRenderer() {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        ownsRenderer_ = renderer_ != nullptr;
        return ownsRenderer_;
    }

    bool OpenTexture() {
        if (SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0 || width_ <= 0 || height_ <= 0) {
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width_,
                                     height_);
        return texture_ != nullptr;
    }

    bool OpenSurface() {
        // SDL would otherwise make the window surface a texture of an OpenGL renderer where it can.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr || surface->w <= 0 || surface->h <= 0) {
            return false;
        }
        width_ = surface->w;
        height_ = surface->h;
        return true;
    }

    bool PresentToSurface(const uint16_t* pixels) {
        // Fetched each time: SDL makes a new surface after the window has changed size.
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint16_t*>(pixels), width_, height_, 16, width_ * 2, SDL_PIXELFORMAT_RGB565);
        if (target == nullptr || source == nullptr) {
            SDL_FreeSurface(source);
            return false;
        }
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        const bool sameSize = target->w == width_ && target->h == height_;
        int copied = 0;
        if (sameSize) {
            copied = SDL_BlitSurface(source, nullptr, target, nullptr);
        } else {
            const FramePlace place = FitFrame(width_, height_, target->w, target->h);
            SDL_Rect frame{place.X, place.Y, place.Width, place.Height};
            copied = SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0)) != 0
                         ? -1
                         : SDL_BlitScaled(source, nullptr, target, &frame);
        }
        SDL_FreeSurface(source);
        if (copied != 0) {
            return false;
        }
        const SDL_Rect whole{0, 0, target->w, target->h};
        return SDL_UpdateWindowSurfaceRects(window_, &whole, 1) == 0;
    }

    bool Failed(std::string& error) {
        errno = ENODEV;
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }

    SDL_Window* window_;
    std::function<bool()> connectionLost_;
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
    return sdl != nullptr ? std::make_unique<SdlDisplay>(sdl->Window, sdl->ConnectionLost)
                          : std::make_unique<SdlDisplay>(nullptr, nullptr);
}

} // namespace zeplo
