/*
 * Runs the player's window where no window system exists: it opens the kernel's event devices,
 * waits on them together with an eventfd, and lets one EvdevReader per device post messages to the
 * queue. SetQueue has to come before Create, which opens the devices and then catches the quit
 * signals. From then on the queue's getting thread drives everything through WaitForInput and
 * PollInput, which both end in Wait. Posts and the signal handler write to the same eventfd, so a
 * single poll covers input, posted messages and quit requests. Destroy undoes Create, and the
 * eventfd itself lives as long as the object.
 */
#include "platform/display/FbdevDisplay.h"
#include "platform/options/PlatformOptions.h"
#include "platform/thread/Event.h"
#include "platform/window/EvdevInput.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowMessages.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace zeplo {
namespace {

constexpr char kInputFolder[] = "/dev/input";
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// SIGINT, SIGTERM and SIGHUP become WM_CLOSE, so every way out is the ordered shutdown, as the SDL
// window's quit event makes it there. The handler only sets the flag and wakes the waiting window.
std::atomic<int> signalWake{-1};
// Set by the handler and cleared by Wait, so several signals before one wake give a single
// WM_CLOSE.
std::atomic<bool> quitSignalled{false};

void OnQuitSignal(int) {
    // The flag is stored before the eventfd is written, so a waiter woken by this write finds it
    // set. In the other order Wait could drain the counter, see no flag and sleep on. Atomics and
    // write() are used because a handler may not take the queue's mutex.
    quitSignalled.store(true);
    const int wake = signalWake.load();
    if (wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof(one));
    }
}

void CatchQuitSignals(bool on) {
    struct sigaction action {};
    // Turning it off restores the default action, by which these signals end the process at once,
    // so it belongs after the ordered shutdown has begun.
    action.sa_handler = on ? OnQuitSignal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kQuitSignals) {
        sigaction(number, &action, nullptr);
    }
}
constexpr char kDefaultFramebuffer[] = "/dev/fb0";

// The kernel's masks are arrays of unsigned long. With 64-bit words BTN_TOUCH, 330, is bit 10 of
// word 5. A bit past the end counts as not set.
bool BitSet(const std::vector<unsigned long>& bits, unsigned bit) {
    constexpr unsigned kPerWord = sizeof(unsigned long) * 8;
    return bit / kPerWord < bits.size() && ((bits[bit / kPerWord] >> (bit % kPerWord)) & 1UL) != 0;
}

// Rounds the bit count up to whole words: 768 key codes take 12 words of 64 bits. A device that
// refuses the query gets an all-zero mask, so it seems to report nothing and OpenDevice turns it
// down.
std::vector<unsigned long> EventBits(int descriptor, unsigned type, unsigned count) {
    constexpr unsigned kPerWord = sizeof(unsigned long) * 8;
    std::vector<unsigned long> bits((count + kPerWord - 1) / kPerWord, 0);
    const auto bytes = static_cast<unsigned>(bits.size() * sizeof(unsigned long));
    if (ioctl(descriptor, EVIOCGBIT(type, bytes), bits.data()) < 0) {
        std::fill(bits.begin(), bits.end(), 0);
    }
    return bits;
}

EvdevCapabilities CapabilitiesOf(int descriptor) {
    const std::vector<unsigned long> abs = EventBits(descriptor, EV_ABS, ABS_CNT);
    const std::vector<unsigned long> keys = EventBits(descriptor, EV_KEY, KEY_CNT);
    EvdevCapabilities c;
    c.AbsX = BitSet(abs, ABS_X);
    c.AbsY = BitSet(abs, ABS_Y);
    c.MultiTouchSlot = BitSet(abs, ABS_MT_SLOT);
    c.MultiTouchX = BitSet(abs, ABS_MT_POSITION_X);
    c.MultiTouchY = BitSet(abs, ABS_MT_POSITION_Y);
    c.ButtonTouch = BitSet(keys, BTN_TOUCH);
    // Stops at the first key that has a virtual key or a media command, as one is enough to make
    // the device worth watching.
    for (unsigned code = 0; code < KEY_CNT && !c.AnyKnownKey; ++code) {
        c.AnyKnownKey = BitSet(keys, code) && (VirtualKeyOfEvdev(static_cast<uint16_t>(code)) != 0 ||
                                               MediaCommandOfEvdev(static_cast<uint16_t>(code)) != 0);
    }
    return c;
}

EvdevAxis AxisOf(int descriptor, unsigned code) {
    input_absinfo info{};
    if (ioctl(descriptor, EVIOCGABS(code), &info) < 0) {
        // A failed query gives the range 0 to 0, the same as an axis never filled in.
        return {};
    }
    return {info.minimum, info.maximum};
}

// The event devices in number order, so the choice among equal panels is the same every start.
std::vector<std::string> EventDevices() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened yields an empty list instead
    // of an exception, and Create goes on without devices.
    for (const auto& entry : std::filesystem::directory_iterator(kInputFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("event")) {
            // Skips the five letters of "event" and sorts by the number, so event2 comes before
            // event10, which a sort by name would reverse.
            found.emplace_back(std::atoi(name.c_str() + 5), entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [number, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

// Input straight from the kernel's event devices, for panels without a window system: the touch
// panel (named on the command line or found by what it reports) and every keypad. There is no
// window: the display path draws to the frame buffer and the panel covers all of it.
class EvdevWindow final : public WindowBackend {
public:
    // Made in the constructor so that Wake has a descriptor before Create. Being non-blocking, a
    // write to a full counter fails instead of stalling the posting thread.
    EvdevWindow() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EvdevWindow() override {
        Destroy();
        if (wake_ >= 0) {
            close(wake_);
        }
    }
    EvdevWindow(const EvdevWindow&) = delete;
    EvdevWindow& operator=(const EvdevWindow&) = delete;

    void SetQueue(MessageQueue* queue) override { queue_ = queue; }
    bool InitVideo(std::string&) override { return true; }
    bool DesktopSize(int32_t& width, int32_t& height) const override;
    bool Create(const char* title, int32_t width, int32_t height, bool fullscreen,
                std::string& error) override;
    void Destroy() override;
    bool Exists() const override { return created_; }
    void SetPointerMapping(const PointerMapping& mapping) override;
    void SizeInPixels(int32_t& width, int32_t& height) const override {
        width = created_ ? width_ : 0;
        height = created_ ? height_ : 0;
    }
    void Show() override {}
    void Raise() override {}
    void Minimise() override {}
    void SetCursor(CursorShape) override {}
    int32_t DisplayOrientation() const override { return -1; } // the kernel reports none
    std::string DriverName() const override { return {}; }
    DisplayTarget* Target() override { return nullptr; } // the frame buffer path needs none
    void ShowMessageBox(const char* caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
    }

    void WaitForInput(uint32_t timeoutMs) override {
        // poll takes a negative time-out as no limit, so kWaitInfinite becomes -1 and longer
        // finite waits are held to INT32_MAX, where a plain cast could turn them negative.
        Wait(timeoutMs == kWaitInfinite ? -1 : TimeoutOf(timeoutMs));
    }
    void PollInput() override { Wait(0); }
    void Wake() override {
        const uint64_t one = 1;
        // A full counter still wakes the waiter, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof(one));
    }

private:
    // The window owns the descriptor and closes it in Destroy or when Wait drops the device; the
    // reader only borrows it for each ReadFrom.
    struct Device {
        int Descriptor;
        std::unique_ptr<EvdevReader> Reader;
    };

    static int TimeoutOf(uint32_t ms) { return static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)); }
    bool OpenDevice(const std::string& path, bool touchPanel, std::string& error);
    void Wait(int timeoutMs);

    MessageQueue* queue_ = nullptr;
    int wake_;
    bool created_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    PointerMapping mapping_;
    // Set by the first device taken as the touch panel; devices opened after it are read for their
    // keys alone.
    bool haveTouchPanel_ = false;
    std::vector<Device> devices_;
};

// Opens the frame buffer just long enough to ask its size, so it works before Create. On failure
// width and height are left as they were.
bool EvdevWindow::DesktopSize(int32_t& width, int32_t& height) const {
    const std::string& named = CurrentPlatformOptions().FbDevice;
    const std::unique_ptr<FramebufferDevice> device = CreateLinuxFramebufferDevice();
    const int descriptor = device->Open(named.empty() ? kDefaultFramebuffer : named);
    if (descriptor < 0) {
        return false;
    }
    FramebufferInfo info;
    const bool known = device->QueryInfo(descriptor, info);
    close(descriptor);
    if (!known || info.Width == 0 || info.Height == 0) {
        return false;
    }
    width = static_cast<int32_t>(info.Width);
    height = static_cast<int32_t>(info.Height);
    return true;
}

bool EvdevWindow::OpenDevice(const std::string& path, bool touchPanel, std::string& error) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const EvdevCapabilities capabilities = CapabilitiesOf(descriptor);
    EvdevTouchPanel panel;
    if (touchPanel && !haveTouchPanel_) {
        panel.Protocol = TouchProtocolOf(capabilities);
    }
    // Also turns down a second touch panel without known keys, since its protocol stays None once
    // a panel has been taken.
    if (panel.Protocol == TouchProtocol::None && !capabilities.AnyKnownKey) {
        close(descriptor);
        error = path + ": reports neither touches nor keys the player uses";
        return false;
    }
    if (panel.Protocol != TouchProtocol::None) {
        const bool slots = panel.Protocol == TouchProtocol::MultiTouchSlots;
        // The ranges must come from the axes the chosen protocol reads, as the multi-touch and
        // single-touch axes are queried separately and may differ.
        panel.X = AxisOf(descriptor, slots ? ABS_MT_POSITION_X : ABS_X);
        panel.Y = AxisOf(descriptor, slots ? ABS_MT_POSITION_Y : ABS_Y);
        panel.Calibration = CurrentPlatformOptions().TouchCalibration;
        haveTouchPanel_ = true;
    }
    // The reader keeps a reference to this queue, so a later SetQueue does not reach devices
    // already open. It also gets the current mapping here, as SetPointerMapping may have run
    // before Create.
    auto reader = std::make_unique<EvdevReader>(*queue_, panel);
    reader->SetPointerMapping(mapping_, width_, height_);
    devices_.push_back({descriptor, std::move(reader)});
    return true;
}

bool EvdevWindow::Create(const char*, int32_t width, int32_t height, bool, std::string& error) {
    if (created_) {
        error = "the window exists already";
        return false;
    }
    if (queue_ == nullptr || wake_ < 0) {
        error = "no queue to post input to";
        return false;
    }
    width_ = width;
    height_ = height;
    const std::string& named = CurrentPlatformOptions().InputDevice;
    // The named device goes first so that it takes the touch panel role before the scan can give
    // it to another. If it has only keys, the scan may still find a panel.
    if (!named.empty() && !OpenDevice(named, true, error)) {
        return false; // a panel asked for by name must be there
    }
    for (const std::string& path : EventDevices()) {
        if (path != named) {
            // A device that cannot be opened or used is passed over during the scan, and its error
            // text is dropped.
            std::string skipped;
            OpenDevice(path, true, skipped);
        }
    }
    if (!haveTouchPanel_) {
        std::fprintf(stderr, "zeplo: no touch panel found under %s; only keys reach the player\n",
                     kInputFolder);
    }
    // The descriptor is published before the handlers are installed, so the first signal caught
    // can already wake the window. Destroy goes the other way round.
    signalWake.store(wake_);
    CatchQuitSignals(true);
    created_ = true;
    return true;
}

void EvdevWindow::Destroy() {
    if (created_) {
        CatchQuitSignals(false);
        signalWake.store(-1);
    }
    // Runs even when created_ is false, and a second call finds nothing left to close, so the
    // destructor can call it in any state.
    for (Device& device : devices_) {
        close(device.Descriptor);
    }
    devices_.clear();
    haveTouchPanel_ = false;
    created_ = false;
}

void EvdevWindow::SetPointerMapping(const PointerMapping& mapping) {
    mapping_ = mapping;
    for (Device& device : devices_) {
        device.Reader->SetPointerMapping(mapping_, width_, height_);
    }
}

// The eventfd is entry 0 and device i is entry i + 1, a pairing that holds because devices_ does
// not change until the last loop. Posts made here write to the eventfd again, so the next wait
// returns at once.
void EvdevWindow::Wait(int timeoutMs) {
    std::vector<pollfd> watched;
    watched.push_back({wake_, POLLIN, 0});
    for (const Device& device : devices_) {
        watched.push_back({device.Descriptor, POLLIN, 0});
    }
    int ready = 0;
    do {
        ready = poll(watched.data(), watched.size(), timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return;
    }
    if ((watched[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        // One read resets the counter to zero however many wakes have added up, so three posts
        // cost one return from poll.
        [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof(count));
        if (quitSignalled.exchange(false) && queue_ != nullptr) {
            queue_->Post(WM_CLOSE);
        }
    }
    // A device that went away (unplugged, or an error) is no longer watched.
    std::vector<size_t> gone;
    for (size_t i = 1; i < watched.size(); ++i) {
        const short events = watched[i].revents;
        Device& device = devices_[i - 1];
        // Readable data goes first even when a hang-up is flagged too, so the last events of an
        // unplugged device still reach the queue; ReadFrom then tells whether it has ended.
        const bool ended = (events & POLLIN) != 0 ? !device.Reader->ReadFrom(device.Descriptor)
                                                  : (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (ended) {
            gone.push_back(i - 1);
        }
    }
    // Goes from the highest index down, as erasing shifts the later ones: with 1 and 3 gone,
    // removing 1 first would leave 3 pointing at the wrong device.
    for (auto index = gone.rbegin(); index != gone.rend(); ++index) {
        close(devices_[*index].Descriptor);
        devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(*index));
    }
}

} // namespace

// The window returned has opened no input device yet; it needs a queue and then Create.
std::unique_ptr<WindowBackend> CreateEvdevWindow() {
    return std::make_unique<EvdevWindow>();
}

} // namespace zeplo
