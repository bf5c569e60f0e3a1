#pragma once
#include "gfx/Surface.h"
#include "platform/display/FrameLayout.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeplo {

class DisplayBackend;
class DisplayTarget;

enum class DisplayMode : int32_t {
    None = 0,
    RawFrameBuffer = 1, // Linux fbdev
    DirectDraw = 2,     // the window's renderer
};

inline constexpr int32_t DisplayErrorNoScreen = 100;
inline constexpr int32_t DisplayErrorNoMemory = 102;
inline constexpr int32_t DisplayErrorSuspended = 105;
inline constexpr int32_t DisplayErrorNoBrush = 113;

// What Display::Init consults: the device's OEM text, the path and device the command line forces,
// the orientation it asks for, and how each path is opened. System() gives the real ones; tests put a
// framebuffer laid out in a regular file behind path 1.
struct DisplayEnvironment {
    std::u16string OemText;
    int32_t ForcedPath = 0;        // 1 or 2: only that path is tried (--display)
    std::string FramebufferDevice; // "" keeps /dev/fb0
    int32_t Orientation = -1;      // an orientation code for GetDisplayOrientation, -1 leaves it
    std::function<std::unique_ptr<DisplayBackend>(DisplayTarget* window)> OpenWindowed;
    std::function<std::unique_ptr<DisplayBackend>(const std::string& device)> OpenFramebuffer;

    static DisplayEnvironment System();
};

// The single screen object: a back buffer that all drawing goes to and that Present puts on screen.
// The back buffer is packed (XStep 2, YStep Width x 2) in the frame buffer's native orientation after
// normalisation; Present copies it to the frame buffer's own line layout.
class Display {
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    int32_t XStep = 0;
    int32_t YStep = 0;
    uint8_t* Origin270 = nullptr;
    uint8_t* Origin90 = nullptr;
    uint8_t* BackBuffer = nullptr;
    uint8_t* FrameBuffer = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameXStride = 0; // as the backend reported them
    int32_t FrameYStride = 0;
    int32_t BitsPerPixel = 0;
    int32_t FormatFlags = 0;
    DisplayMode Mode = DisplayMode::None;
    int32_t BackBufferBytes = 0;
    int32_t Suspended = 0;
    DisplayTarget* Window = nullptr; // the main window's target for path 2
    int32_t LastError = 0;
    const Brush* SelectedBrush = nullptr;
    // Frames put on screen since Init; for the debug log's frame rate.
    uint32_t PresentedFrames = 0;

    // Opens the screen, preferring path 1 (fbdev) or 2 (the window), falling back to the other; OEM
    // texts of devices known to prefer the frame buffer switch to path 1. A window nobody sees (SDL's
    // offscreen or dummy driver) is a screen only when the path is forced. The first form uses
    // DisplayEnvironment::System() (the command-line options of this run). Result 1; 0 when the back
    // buffer cannot be allocated; a negative errno (or -DisplayErrorNoScreen) when no path opens.
    // ErrorText() says why.
    int32_t Init(DisplayTarget* window, int32_t preferredPath);
    int32_t Init(DisplayTarget* window, int32_t preferredPath, const DisplayEnvironment& environment);
    // A readable reason for the last Init failure, for the message box and the log.
    const std::u16string& ErrorText() const { return errorText_; }

    int32_t BeginDraw();
    int32_t EndDraw();
    int32_t Present();
    // Present, but not sooner than one refresh period after the previous frame began: the pace of
    // the frames a transition shows one after the other, since nothing else (no vsync) paces them.
    int32_t PresentPaced();
    // Milliseconds between the screen's refreshes, as read when the display opened or last changed;
    // 16 (about 60 Hz) where the screen does not say.
    uint32_t RefreshPeriodMs() const { return refreshPeriodMs_; }
    // The display mode or orientation changed: its refresh period is read again. Asked only then,
    // not for each frame: the backend's answer may take a round trip to the window system.
    void NoteDisplayChange();
    // Which way frames reach the screen (for the debug log); "" before Init.
    const char* PathName() const;
    int32_t Suspend();
    int32_t Resume();
    int32_t Destroy();

    // Sets every byte of the back buffer. Result 1.
    int32_t Clear(uint8_t value);
    // Returns the previous brush; nullptr selects nothing and sets LastError 113.
    const Brush* SelectBrush(const Brush* brush);
    // Native coordinates, x2 and y2 exclusive; opacity 32 fills, less blends. Result 1.
    int32_t FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity);
    // Darken or brighten the whole back buffer over several presented frames, one a refresh of the
    // screen (16 ms where it is not known), since nothing else paces the presents.
    void FadeOut(int32_t step);
    void FadeIn(int32_t step);

private:
    // A headless path counts only when forced.
    bool OpenPath(int32_t path, const DisplayEnvironment& environment, bool forced, std::string& reasons);

    std::unique_ptr<DisplayBackend> backend_;
    std::unique_ptr<uint8_t[]> backBuffer_; // what BackBuffer points into
    FrameLayout frame_;                     // normalised frame layout that Present copies to
    std::u16string errorText_;
    uint32_t refreshPeriodMs_ = 16;
    uint32_t frameStartMs_ = 0; // when the last paced frame was due
    bool framePaced_ = false;   // frameStartMs_ holds a time
};

} // namespace zeplo
