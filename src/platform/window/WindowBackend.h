#pragma once
#include "platform/window/MessageQueue.h"
#include "platform/window/PointerMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

class DisplayTarget;

enum class CursorShape : uint8_t { Arrow, Wait };

// The program's one window and its input. It is also the queue's waiter: while the interface thread
// has nothing to do it waits for the window system's events, turns them into window messages on the
// queue, and any thread's post wakes it.
//
// Pointer messages: WM_LBUTTONDOWN, WM_MOUSEMOVE (only while the button or finger is down) and
// WM_LBUTTONUP with lParam = x | (y << 16) in layout units. One finger drives the pointer.
class WindowBackend : public MessageWaiter {
public:
    // The queue the window posts its messages to; set once before Create.
    virtual void SetQueue(MessageQueue* queue) = 0;

    // Starts the window system; needed before DesktopSize and Create.
    virtual bool InitVideo(std::string& error) = 0;
    // The current mode of the first screen.
    virtual bool DesktopSize(int32_t& width, int32_t& height) const = 0;
    // Creates the window: width by height pixels, or the whole desktop when fullscreen.
    virtual bool Create(const char* title, int32_t width, int32_t height, bool fullscreen,
                        std::string& error) = 0;
    // Closes the window and the window system. Posts from other threads are harmless afterwards.
    virtual void Destroy() = 0;
    virtual bool Exists() const = 0;

    // How pointer positions become layout units: the back buffer, the orientation and the scale.
    virtual void SetPointerMapping(const PointerMapping& mapping) = 0;
    virtual void SizeInPixels(int32_t& width, int32_t& height) const = 0;

    // The window's icon, from a PNG file; a window system without icons, or a picture that cannot be
    // read, leaves it as it was.
    virtual void SetIcon(const std::u16string& picture) { static_cast<void>(picture); }

    virtual void Show() = 0;
    virtual void Raise() = 0;
    virtual void Minimise() = 0;
    virtual void SetCursor(CursorShape shape) = 0;

    // The display's orientation code (0, 1 at 90 degrees, 2 at 180, 4 at 270) as the window system
    // reports it; -1 when it reports none.
    virtual int32_t DisplayOrientation() const = 0;
    // The window system's driver ("x11", "wayland", ...); empty without one.
    virtual std::string DriverName() const = 0;

    // What the windowed display path presents into; nullptr while there is no window.
    virtual DisplayTarget* Target() = 0;

    // A blocking error box with an OK button where the window system can show one, and the same text
    // on standard error.
    virtual void ShowMessageBox(const char* caption, const std::string& text) = 0;
};

// The SDL 2 backend: any SDL video driver, mouse, touch and keys.
std::unique_ptr<WindowBackend> CreateSdlWindow();
// Without a window system (the frame buffer path): the kernel's event devices, touch panel and keys.
std::unique_ptr<WindowBackend> CreateEvdevWindow();

} // namespace zeplo
