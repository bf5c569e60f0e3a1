#pragma once
// Platform-internal: the SDL backend of WindowBackend, for its factory and its tests.
#include "platform/display/SdlDisplayTarget.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/X11EventWait.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct SDL_Cursor;
union SDL_Event;

namespace zeplo {

// The window over SDL: a post wakes the waiting interface thread with an SDL user event. SDL's mouse
// events synthesised from touches are ignored so a touch arrives once.
// Names the window's class for the desktop (SdlWindowIdentity.cpp); before the video starts.
void NameSdlWindowClass();

class SdlWindow final : public WindowBackend {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void SetQueue(MessageQueue* queue) override { queue_ = queue; }
    bool InitVideo(std::string& error) override;
    bool DesktopSize(int32_t& width, int32_t& height) const override;
    bool Create(const char* title, int32_t width, int32_t height, bool fullscreen,
                std::string& error) override;
    void Destroy() override;
    bool Exists() const override { return window_ != nullptr; }
    void SetPointerMapping(const PointerMapping& mapping) override {
        pointer_ = mapping;
        pointer_.KeepsAspect = true; // the display shows the frame between bars in a resized window
    }
    void SizeInPixels(int32_t& width, int32_t& height) const override;
    void SetIcon(const std::u16string& picture) override; // SdlWindowIdentity.cpp
    void Show() override;
    void Raise() override;
    void Minimise() override;
    void SetCursor(CursorShape shape) override;
    int32_t DisplayOrientation() const override;
    std::string DriverName() const override;
    DisplayTarget* Target() override { return window_ != nullptr ? &target_ : nullptr; }
    void ShowMessageBox(const char* caption, const std::string& text) override;

    void WaitForInput(uint32_t timeoutMs) override;
    void PollInput() override;
    void Wake() override;

private:
    void Translate(const SDL_Event& event);
    // fx, fy: the position as fractions of the window.
    void PostPointer(uint32_t message, float fx, float fy);
    // A mouse position in window coordinates as fractions of the window.
    void PostMouse(uint32_t message, int32_t x, int32_t y);
    void PostKey(bool down, int32_t keycode, bool repeat);
    // Once the X server is gone: the same ordered shutdown as the close button, posted once.
    void CloseOnLostDisplay();
    // Whether the window's X server has gone; no SDL call that reaches it is made after that.
    bool XServerLost();

    MessageQueue* queue_ = nullptr;
    SDL_Window* window_ = nullptr;
    SdlDisplayTarget target_;
    SDL_Cursor* cursors_[2] = {nullptr, nullptr};
    bool videoStarted_ = false;
    PointerMapping pointer_;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    int64_t fingerId_ = 0;
    uint32_t wakeEventType_ = 0;
    X11EventWait x11_;
    bool closePosted_ = false;

    // Wake may come from any thread, also before the window exists and while it is destroyed.
    std::mutex wakeMutex_;
    std::condition_variable wakeWithoutSdl_;
    bool wokenWithoutSdl_ = false;
    bool sdlReady_ = false;
    std::atomic<bool> wakePending_{false};
};

} // namespace zeplo
