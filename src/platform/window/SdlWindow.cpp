#include "platform/window/SdlWindow.h"

#include "platform/dynlib/KeepLoaded.h"
#include "platform/thread/Event.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace zeplo {
namespace {

// The key-down lParam's bit 30: the key was already down (an auto-repeat).
constexpr int64_t kKeyWasDown = int64_t{1} << 30;

uint32_t VirtualKeyOf(int32_t keycode) {
    switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_F3:
        return VK_F3;
    case SDLK_F4:
        return VK_F4;
    case SDLK_F6:
    case SDLK_VOLUMEUP:
        return VK_F6;
    case SDLK_F7:
    case SDLK_VOLUMEDOWN:
        return VK_F7;
    case SDLK_APPLICATION: // the menu key stands in for the phone's application key
        return VK_APP_KEY_C3;
    default:
        return 0;
    }
}

uint64_t MediaCommandOf(int32_t keycode) {
    switch (keycode) {
    case SDLK_AUDIOPLAY:
        return CMD_TOGGLE_PAUSE;
    case SDLK_AUDIONEXT:
        return CMD_NEXT_TRACK;
    case SDLK_AUDIOPREV:
        return CMD_PREVIOUS_TRACK;
    default:
        return 0;
    }
}

} // namespace

SdlWindow::~SdlWindow() {
    Destroy();
}

bool SdlWindow::InitVideo(std::string& error) {
    if (videoStarted_) {
        return true;
    }
    // A touch arrives as finger events only; SDL must not add a mouse copy (nor the reverse).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    NameSdlWindowClass();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    wakeEventType_ = SDL_RegisterEvents(1);
    if (wakeEventType_ == static_cast<uint32_t>(-1)) {
        error = "no SDL user event left";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    videoStarted_ = true;
    std::lock_guard lock(wakeMutex_);
    sdlReady_ = true;
    wakePending_ = false;
    return true;
}

bool SdlWindow::DesktopSize(int32_t& width, int32_t& height) const {
    SDL_DisplayMode mode;
    if (!videoStarted_ || SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        return false;
    }
    width = mode.w;
    height = mode.h;
    return true;
}

bool SdlWindow::Create(const char* title, int32_t width, int32_t height, bool fullscreen,
                       std::string& error) {
    if (!InitVideo(error)) {
        return false;
    }
    if (window_ != nullptr) {
        error = "the window exists already";
        return false;
    }
    const uint32_t flags = SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    target_.Window = window_;
    target_.ConnectionLost = [this] { return XServerLost(); };
    {
        std::lock_guard lock(wakeMutex_);
        x11_.Attach(window_);
    }
    cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    return true;
}

void SdlWindow::Destroy() {
    {
        std::lock_guard lock(wakeMutex_);
        sdlReady_ = false;
        x11_.Detach();
    }
    if (XServerLost()) {
        // SDL's teardown waits for the server to unmap the window, and closing its further
        // connections to a server that has gone meets Xlib's exit: the process is ending, and takes
        // them along.
        cursors_[0] = cursors_[1] = nullptr;
        window_ = nullptr;
        target_.Window = nullptr;
        videoStarted_ = false;
        return;
    }
    for (SDL_Cursor*& cursor : cursors_) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    }
    if (window_ != nullptr) {
#if defined(__SANITIZE_ADDRESS__)
        // Destroying the window unloads the GL driver SDL loaded for the renderer, while the
        // driver's own allocations are held only in the driver's data; unmapped, they would read as
        // leaks of an unknown module at every exit.
        KeepLoadedLibrariesUntilExit();
#endif
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        target_.Window = nullptr;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
    }
}

void SdlWindow::SizeInPixels(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    if (window_ != nullptr) {
        SDL_GetWindowSizeInPixels(window_, &width, &height);
    }
}

bool SdlWindow::XServerLost() {
    return x11_.ConnectionLost();
}

void SdlWindow::Show() {
    // Showing waits for the server's map notice, which a lost server never sends.
    if (window_ != nullptr && !XServerLost()) {
        SDL_RestoreWindow(window_);
        SDL_ShowWindow(window_);
    }
}

void SdlWindow::Raise() {
    if (window_ != nullptr && !XServerLost()) {
        SDL_RaiseWindow(window_);
    }
}

void SdlWindow::Minimise() {
    if (window_ != nullptr && !XServerLost()) {
        SDL_MinimizeWindow(window_);
    }
}

void SdlWindow::SetCursor(CursorShape shape) {
    SDL_Cursor* cursor = cursors_[shape == CursorShape::Wait ? 1 : 0];
    if (cursor != nullptr && !XServerLost()) {
        SDL_SetCursor(cursor);
    }
}

void SdlWindow::Wake() {
    // One wake event in flight is enough: the queue looks at everything posted once it wakes.
    if (wakePending_.exchange(true)) {
        return;
    }
    std::lock_guard lock(wakeMutex_);
    if (sdlReady_ && x11_.Attached()) {
        x11_.Wake();
        return;
    }
    if (sdlReady_) {
        SDL_Event event{};
        event.type = wakeEventType_;
        if (SDL_PushEvent(&event) == 1) {
            return;
        }
    }
    wakePending_ = false;
    wokenWithoutSdl_ = true;
    wakeWithoutSdl_.notify_all();
}

void SdlWindow::WaitForInput(uint32_t timeoutMs) {
    if (!videoStarted_) {
        std::unique_lock lock(wakeMutex_);
        if (timeoutMs == kWaitInfinite) {
            wakeWithoutSdl_.wait(lock, [this] { return wokenWithoutSdl_; });
        } else {
            wakeWithoutSdl_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return wokenWithoutSdl_; });
        }
        wokenWithoutSdl_ = false;
        return;
    }
    if (x11_.Attached()) {
        PollInput();
        x11_.Wait(timeoutMs);
        wakePending_ = false;
        PollInput();
        return;
    }
    SDL_Event event;
    const int got =
        timeoutMs == kWaitInfinite
            ? SDL_WaitEvent(&event)
            : SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX)));
    if (got == 0) {
        return;
    }
    Translate(event);
    PollInput();
}

void SdlWindow::PollInput() {
    if (!videoStarted_) {
        return;
    }
    // SDL's pump reads the X connection; a lost one is not touched again.
    if (XServerLost()) {
        CloseOnLostDisplay();
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        Translate(event);
    }
    CloseOnLostDisplay();
}

void SdlWindow::CloseOnLostDisplay() {
    if (XServerLost() && !closePosted_ && queue_ != nullptr) {
        closePosted_ = true;
        queue_->Post(WM_CLOSE);
    }
}

void SdlWindow::PostPointer(uint32_t message, float fx, float fy) {
    int32_t width = 0;
    int32_t height = 0;
    SizeInPixels(width, height);
    int32_t x = 0;
    int32_t y = 0;
    MapPointer(pointer_, width, height, fx, fy, x, y);
    queue_->Post(message, 0, PointerLParam(x, y));
}

void SdlWindow::PostMouse(uint32_t message, int32_t x, int32_t y) {
    // Mouse positions are in window coordinates, which differ from pixels on a high-density screen.
    int32_t width = 0;
    int32_t height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0) {
        return;
    }
    PostPointer(message, static_cast<float>(x) / static_cast<float>(width),
                static_cast<float>(y) / static_cast<float>(height));
}

void SdlWindow::PostKey(bool down, int32_t keycode, bool repeat) {
    if (const uint64_t command = MediaCommandOf(keycode); command != 0) {
        if (down && !repeat) {
            queue_->Post(WM_COMMAND, command, 0);
        }
        return;
    }
    if (const uint32_t key = VirtualKeyOf(keycode); key != 0) {
        queue_->Post(down ? WM_KEYDOWN : WM_KEYUP, key, repeat ? kKeyWasDown : 0);
    }
}

void SdlWindow::Translate(const SDL_Event& event) {
    if (event.type == wakeEventType_) {
        wakePending_ = false;
        return;
    }
    if (queue_ == nullptr) {
        return;
    }
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
            fingerDown_ || mouseDown_ == down) {
            return;
        }
        mouseDown_ = down;
        PostMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, event.button.x, event.button.y);
        return;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
            PostMouse(WM_MOUSEMOVE, event.motion.x, event.motion.y);
        }
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window; the first finger down is the pointer.
        if (event.type == SDL_FINGERDOWN) {
            if (fingerDown_ || mouseDown_) {
                return;
            }
            fingerDown_ = true;
            fingerId_ = event.tfinger.fingerId;
        } else if (!fingerDown_ || event.tfinger.fingerId != fingerId_) {
            return;
        }
        const uint32_t message = event.type == SDL_FINGERDOWN ? WM_LBUTTONDOWN
                                 : event.type == SDL_FINGERUP ? WM_LBUTTONUP
                                                              : WM_MOUSEMOVE;
        if (event.type == SDL_FINGERUP) {
            fingerDown_ = false;
        }
        PostPointer(message, event.tfinger.x, event.tfinger.y);
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        PostKey(event.type == SDL_KEYDOWN, event.key.keysym.sym, event.key.repeat != 0);
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            queue_->Post(WM_SETFOCUS);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            queue_->Post(WM_KILLFOCUS);
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            queue_->Post(WM_PAINT);
            return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: // back from minimised, where no focus event need follow
            queue_->Post(WM_SHOWWINDOW, 1);
            return;
        default:
            return;
        }
    case SDL_DISPLAYEVENT:
        // Only a real turn of the display: a window resized by its window manager keeps its back
        // buffer, which the display scales into the window.
        if (event.display.event == SDL_DISPLAYEVENT_ORIENTATION) {
            queue_->Post(WM_WININICHANGE, SETTINGCHANGE_DISPLAY);
        }
        return;
    case SDL_QUIT: // the window's close button, or SIGINT/SIGTERM: an ordered shutdown either way
        queue_->Post(WM_CLOSE);
        return;
    default:
        return;
    }
}

int32_t SdlWindow::DisplayOrientation() const {
    if (!videoStarted_) {
        return -1;
    }
    // SDL names them relative to portrait, the natural way up of a phone's panel.
    switch (SDL_GetDisplayOrientation(0)) {
    case SDL_ORIENTATION_PORTRAIT:
        return 0;
    case SDL_ORIENTATION_LANDSCAPE:
        return 1;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return 2;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        return 4;
    default:
        return -1;
    }
}

std::string SdlWindow::DriverName() const {
    const char* driver = videoStarted_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr ? driver : "";
}

void SdlWindow::ShowMessageBox(const char* caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text.c_str(), nullptr);
}

std::unique_ptr<WindowBackend> CreateSdlWindow() {
    return std::make_unique<SdlWindow>();
}

} // namespace zeplo
