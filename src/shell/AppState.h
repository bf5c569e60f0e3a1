#pragma once
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowBackend.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace zeplo {

class Display;
class FileListWorker;
class PlayerEngine;
class PlayQueue;
class Screens;
class TouchInput;
class PowerManager;
class Telephony;
class PhoneStatus;

// Screen and frame-buffer geometry, written once at start.
struct ScreenMetricsRecord {
    int32_t ScreenWidth = 0; // pixels of the display mode, swapped when started at 90 or 270 degrees
    int32_t ScreenHeight = 0;
    uint8_t StartRotation = 0; // orientation code: 0, 1 (90), 2 (180), 4 (270)
    uint8_t Rotation = 0;      // the current orientation code
    int32_t FrameWidth = 0;    // the display's back buffer
    int32_t FrameHeight = 0;
    uint8_t Scale = 1; // pixels per layout unit
    int32_t IsVga = 0;
    int32_t IsSquare = 0;
    int32_t LayoutWidth = 0; // the screen in layout units
    int32_t LayoutHeight = 0;
};

// Row, font and picture sizes in pixels for the scale in use.
struct LayoutMetricsRecord {
    uint8_t TrackRowHeight = 28;
    uint8_t AlbumRowHeight = 28;
    uint8_t SmallFontHeight = 13;
    uint8_t LargeFontHeight = 15;
    uint8_t ThumbSize = 33;
    int32_t CoverSize = 0;
};

enum class ViewMode : uint8_t { AlbumList = 0, FileList = 1, NowPlaying = 2 };

// The program's one window: its backend and the queue its procedure serves, which the window's
// events and every other thread post to.
struct ApplicationWindow {
    explicit ApplicationWindow(std::unique_ptr<WindowBackend> backend)
        : backend_(std::move(backend)), Window(*backend_) {
        Window.SetQueue(&Queue);
    }
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

private:
    std::unique_ptr<WindowBackend> backend_;

public:
    WindowBackend& Window;
    MessageQueue Queue{&Window};
};

extern ScreenMetricsRecord ScreenMetrics;
extern LayoutMetricsRecord LayoutMetrics;
// The screen shown; the program opens on the file list of the last folder used.
extern ViewMode CurrentView;
extern ApplicationWindow* MainWindow;
// The screen, once it has been opened at start; nullptr before and after.
extern Display* MainDisplay;
// The file-list worker, while it runs.
extern FileListWorker* ListWorker;
// Set by the interface thread to stop a running file-list pass; cleared by the worker as a pass begins.
extern std::atomic<int32_t> DrawAbort;
// Player plays at MusicVolume; InfoEngine stays silent and only reads album tracks' titles and lengths.
extern PlayerEngine* Player;
extern PlayerEngine* InfoEngine;

// What the shell drives, each behind the interface its owner fills. The entry sets them before the
// window exists and clears them after it is gone; tests put in their own.
struct ShellParts {
    PlayQueue* Queue = nullptr;
    Screens* View = nullptr;
    TouchInput* Touch = nullptr;
    PowerManager* Power = nullptr;
    Telephony* Phone = nullptr;
    PhoneStatus* Status = nullptr;
    // The application's ordered shutdown, which the window runs on WM_CLOSE and WM_DESTROY.
    bool (*Shutdown)() = nullptr;
};
extern ShellParts Parts;

} // namespace zeplo
