#pragma once
#include "platform/window/MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace zeplo {

enum class CursorShape : uint8_t { Arrow, Wait };

// The program's one window over SDL. It is also the queue's waiter: while the interface thread has
// nothing to do it waits for SDL events, turns them into window messages on the queue, and any
// thread's post wakes it with an SDL user event.
//
// Pointer messages: WM_LBUTTONDOWN, WM_MOUSEMOVE (only while the button or finger is down) and
// WM_LBUTTONUP with lParam = x | (y << 16) in layout units (pixels / scale). One finger drives the
// pointer; SDL's mouse events synthesised from touches are ignored so a touch arrives once.
class SdlWindow final : public MessageWaiter {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The queue the window posts its messages to; set once before Open.
    void SetQueue(MessageQueue* queue) { queue_ = queue; }

    // Starts SDL's video and events; needed before DesktopSize and Create.
    bool InitVideo(std::string& error);
    // The current mode of the first display.
    bool DesktopSize(int32_t& width, int32_t& height) const;
    // Creates the window: width by height pixels, or the whole desktop when fullscreen.
    bool Create(const char* title, int32_t width, int32_t height, bool fullscreen, std::string& error);
    // Closes the window and SDL's video. Posts from other threads are harmless afterwards.
    void Destroy();
    bool Exists() const { return window_ != nullptr; }

    // Pixels per layout unit (1 or 2), from the application's metrics.
    void SetScale(uint8_t scale) { scale_ = scale == 0 ? 1 : scale; }
    void SizeInPixels(int32_t& width, int32_t& height) const;

    void Show();
    void Raise();
    void Minimise();
    void SetCursor(CursorShape shape);

    // Only the SDL display backend reaches the SDL window (SdlWindowNative.h).
    friend SDL_Window* NativeSdlWindow(const SdlWindow& window);

    void WaitForInput(uint32_t timeoutMs) override;
    void Wake() override;

private:
    void Translate(const SDL_Event& event);
    void PostPointer(uint32_t message, int32_t xPixels, int32_t yPixels);
    void PostKey(bool down, int32_t keycode, bool repeat);

    MessageQueue* queue_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Cursor* cursors_[2] = {nullptr, nullptr};
    bool videoStarted_ = false;
    uint8_t scale_ = 1;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    int64_t fingerId_ = 0;
    uint32_t wakeEventType_ = 0;

    // Wake may come from any thread, also before the window exists and while it is destroyed.
    std::mutex wakeMutex_;
    std::condition_variable wakeWithoutSdl_;
    bool wokenWithoutSdl_ = false;
    bool sdlReady_ = false;
    std::atomic<bool> wakePending_{false};
};

// A blocking error box with an OK button (SDL's, where a video driver can show one) and the same
// text on standard error.
void ShowMessageBox(const char* caption, const std::string& text);

} // namespace zeplo
