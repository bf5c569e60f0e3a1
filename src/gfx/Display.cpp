/*
 * Opens and closes the screen and hands finished frames to it. Init picks a path, lets OpenPath
 * build and open a backend, copies the resulting layout into the public fields and allocates a
 * packed 16-bit back buffer. Drawing goes there until Present passes it to the backend together
 * with the normalised layout. Destroy releases both, and Init calls it first, so a Display can be
 * opened again.
 */
#include "gfx/Display.h"
#include "core/NoCase.h"
#include "platform/display/DisplayBackend.h"
#include "platform/files/Path.h"
#include "platform/thread/Tick.h"
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace zeplo {
namespace {

constexpr int32_t kFramebufferPath = 1;
constexpr int32_t kWindowPath = 2;

// Devices whose frame buffer is known to work better than their accelerated path.
constexpr std::array<std::u16string_view, 6> kFramebufferDevices{u"TITA100", u"VOGU100", u"NIKI100",
                                                                 u"Kaiser",  u"Polaris", u"P3050"};

bool PrefersFramebuffer(std::u16string_view oemText) {
    for (std::u16string_view name : kFramebufferDevices) {
        if (EqualsNoCase(oemText, name)) {
            return true;
        }
    }
    return false;
}

} // namespace

Display::Display() = default;

Display::~Display() {
    Destroy();
}

// On failure the reason is appended to reasons, and backend_, frame_ and Mode keep their values,
// so Init can go on to the other path. A backend that was made but refused is destroyed on return.
bool Display::OpenPath(int32_t path, const DisplayEnvironment& environment, bool forced,
                       std::string& reasons) {
    std::unique_ptr<DisplayBackend> backend;
    if (path == kWindowPath && environment.OpenWindowed) {
        backend = environment.OpenWindowed(Window);
    } else if (path == kFramebufferPath && environment.OpenFramebuffer) {
        backend = environment.OpenFramebuffer(environment.FramebufferDevice);
    }
    FrameLayout layout;
    // Stays the reason when the environment has no opener for the path or the opener returns null,
    // since Open is then not called.
    std::string error = "no backend for this path";
    bool opened = backend != nullptr && backend->Open(layout, error);
    if (opened && !forced && backend->Headless()) {
        error = "the window's video driver shows nothing";
        // Init builds its result from errno, so this refusal needs a code of its own.
        errno = ENODEV;
        opened = false;
    }
    if (!opened) {
        reasons += reasons.empty() ? error : "; " + error;
        return false;
    }
    backend_ = std::move(backend);
    frame_ = layout;
    Mode = path == kWindowPath ? DisplayMode::DirectDraw : DisplayMode::RawFrameBuffer;
    return true;
}

int32_t Display::Init(DisplayTarget* window, int32_t preferredPath, const DisplayEnvironment& environment) {
    Destroy();
    Window = window;
    errorText_.clear();
    if (environment.Orientation >= 0) {
        SetDisplayOrientation(environment.Orientation);
    }
    // The device list outranks preferredPath, and a forced path outranks both: OEM text "Polaris"
    // with preferredPath 2 starts on path 1, but ForcedPath 2 puts it back on 2.
    int32_t path = PrefersFramebuffer(environment.OemText) ? kFramebufferPath : preferredPath;
    const bool forced = environment.ForcedPath == kFramebufferPath || environment.ForcedPath == kWindowPath;
    if (forced) {
        path = environment.ForcedPath;
    }
    std::string reasons;
    errno = 0;
    // Any path other than 1 or 2 skips both attempts; with errno still 0 the result is then -100.
    const bool opened = (path == kFramebufferPath || path == kWindowPath) &&
                        (OpenPath(path, environment, forced, reasons) ||
                         (!forced && OpenPath(path == kWindowPath ? kFramebufferPath : kWindowPath,
                                              environment, false, reasons)));
    if (!opened) {
        // Saved before the strings below are built, which may change errno.
        const int systemError = errno;
        LastError = DisplayErrorNoScreen;
        errorText_ = u"No screen access: " + WidePath(reasons.empty() ? "no such display path" : reasons);
        // Never 1 (success) or 0 (no memory): a failure to open is a negative code.
        return systemError > 0 ? -systemError : -DisplayErrorNoScreen;
    }

    // Copied before NormaliseFrameLayout can change them; FrameBuffer, Width and Height are taken
    // after it.
    FrameXStride = frame_.XStride;
    FrameYStride = frame_.YStride;
    BitsPerPixel = frame_.BitsPerPixel;
    FormatFlags = frame_.FormatFlags;
    NormaliseFrameLayout(frame_);
    FrameBuffer = frame_.FrameBuffer;
    Width = frame_.Width;
    Height = frame_.Height;

    BackBufferBytes = Width * Height * static_cast<int32_t>(sizeof(uint16_t));
    // The trailing () zeroes the buffer, so the first picture is black until something is drawn.
    backBuffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(BackBufferBytes)]());
    BackBuffer = backBuffer_.get();
    if (BackBuffer == nullptr) {
        backend_.reset();
        LastError = DisplayErrorNoMemory;
        errorText_ = u"No memory for the back buffer";
        return 0;
    }
    // The back buffer is packed whatever the frame buffer's line length; Present bridges the two.
    XStep = static_cast<int32_t>(sizeof(uint16_t));
    YStep = Width * XStep;
    // Origin270 is the last pixel of the first row, Origin90 the first pixel of the last. At 240 x
    // 320, YStep is 480 and they lie 478 and 153120 bytes into the buffer.
    Origin270 = BackBuffer + static_cast<intptr_t>(XStep) * (Width - 1);
    Origin90 = BackBuffer + static_cast<intptr_t>(YStep) * (Height - 1);
    PresentedFrames = 0;
    NoteDisplayChange();
    return 1;
}

int32_t Display::BeginDraw() {
    if (Suspended != 0) {
        LastError = DisplayErrorSuspended;
        return 0;
    }
    return 1;
}

int32_t Display::EndDraw() {
    return BeginDraw();
}

const char* Display::PathName() const {
    return backend_ != nullptr ? backend_->PathName() : "";
}

int32_t Display::Present() {
    // Taken before the backend runs, because PresentPaced counts the period from a frame's
    // beginning. A failed present leaves the earlier time in place.
    const uint32_t start = TickCount();
    if (Suspended != 0) {
        LastError = DisplayErrorSuspended;
        return 0;
    }
    if (backend_ == nullptr || BackBuffer == nullptr ||
        !backend_->Present(reinterpret_cast<const uint16_t*>(BackBuffer), frame_)) {
        return 0;
    }
    frameStartMs_ = start;
    framePaced_ = true;
    ++PresentedFrames;
    return 1;
}

int32_t Display::Suspend() {
    // A flag, not a count: one Resume ends any number of Suspend calls.
    Suspended = 1;
    return 1;
}

int32_t Display::Resume() {
    Suspended = 0;
    return 1;
}

// May be called repeatedly. The null BackBuffer is what the drawing methods and Present test
// afterwards; Width, Height and the steps keep their old values.
int32_t Display::Destroy() {
    backend_.reset();
    backBuffer_.reset();
    BackBuffer = nullptr;
    FrameBuffer = nullptr;
    Origin90 = nullptr;
    Origin270 = nullptr;
    BackBufferBytes = 0;
    Mode = DisplayMode::None;
    return 1;
}

} // namespace zeplo
