#include "ui/WindowProc.h"

#include <string>

#include "core/EngineTypes.h"
#include "device/LockScreen.h"
#include "device/PhoneStatus.h"
#include "device/PowerManager.h"
#include "device/Telephony.h"
#include "gfx/Display.h"
#include "gfx/DisplayOrientation.h"
#include "library/PlayOrder.h"
#include "library/PlayQueue.h"
#include "platform/telephony/TelephonyLine.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppMessages.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/HandedOverPaths.h"
#include "shell/Metrics.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "ui/FramePacing.h"
#include "ui/MprisRemote.h"
#include "ui/OpenTargets.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenCapture.h"
#include "ui/Screens.h"
#include "ui/TouchInput.h"
#include "ui/UiState.h"
#include "ui/VolumeKeys.h"

namespace zeplo {

WindowProcState WindowState;

namespace {

constexpr int32_t kVolumeStep = 10;
constexpr int32_t kKeyScrollStep = 34;

bool DebugOn() {
    return Settings.DebugOn != 0;
}

void Hide() {
    if (MainDisplay != nullptr) {
        MainDisplay->Suspend();
    }
    WindowState.Hidden = true;
    PauseFrames();
}

void SuspendAndMinimise() {
    Hide();
    MainWindow->Window.Minimise();
}

// Whatever shows the window again (the focus, a restore, a second start's request, or input that
// can only reach a window still on screen, as where nothing minimises it) resumes the display and
// fades the current screen in. A window that was never hidden has nothing to fade in again.
void ShowAgain() {
    if (!WindowState.Hidden) {
        return;
    }
    WindowState.Hidden = false;
    if (MainDisplay != nullptr) {
        MainDisplay->Resume();
    }
    if (!WindowState.Dark) {
        ResumeFrames(); // the fade-in below draws the first frame
    }
    MainWindow->Window.Show();
    MainWindow->Window.Raise();
    Parts.View->UpdateClock();
    MainWindow->Queue.SetTimer(kTimerFirstShow, kFocusBackFirstShowMs);
}

void ShowRequested() {
    MainWindow->Window.Show();
    MainWindow->Window.Raise();
    ShowAgain();
}

void OpenHandedOverRequest() {
    std::u16string path;
    if (!TakeHandedOverPath(path)) {
        return;
    }
    if (DebugOn()) {
        Log(u"open request: %s", path.c_str());
    }
    OpenHandedOver(path);
    Parts.View->RequestRedraw();
}

void Close() {
    Parts.Shutdown();
    MainWindow->Queue.PostQuit(0);
}

void OnFocusGained() {
    if (DebugOn()) {
        Log(u"WM_SETFOCUS %d", WindowState.FirstShow ? 1 : 0);
    }
    // The window is made full screen (or a plain window) when it is created; there is no task bar
    // of ours to hide.
    if (!WindowState.FirstShow) {
        ShowAgain();
    }
}

void OnFocusLost() {
    if (DebugOn()) {
        Log(u"WM_KILLFOCUS");
    }
    Hide();
    Parts.Power->KillAllTimers();
    MainWindow->Window.Minimise(); // playback and its progress timer go on
}

void FirstDisplay() {
    if (DebugOn() && WindowState.FirstShow && MainDisplay != nullptr) {
        const std::string path = MainDisplay->PathName();
        Log(u"display: %s", std::u16string(path.begin(), path.end()).c_str());
    }
    WindowState.FirstShow = false;
    Parts.View->ComposeScreen();
    if (MainDisplay != nullptr) {
        // From a quarter of the brightness to full in 9 frames (Scale 1) or 5 (Scale 2).
        MainDisplay->FadeIn(3 * ScreenMetrics.Scale);
    }
    Parts.View->RequestRedraw();
    Parts.Power->SetAllTimers();
}

// What the progress tick may change on screen: the times and the bar of the now-playing screen's
// overlay, and the track when a stuck one is passed over. Twice a second it mostly changes nothing
// that shows.
struct PlayingShown {
    int32_t Position;
    int32_t Duration;
    int32_t Index;
    int32_t AlbumIndex;
    int32_t Loaded;
    bool operator==(const PlayingShown&) const = default;
};

PlayingShown Playing() {
    return {PositionSeconds, DurationSeconds, CurrentIndex, AlbumTrackIndex, TrackLoaded};
}

void ProgressTick() {
    const PlayingShown before = Playing();
    Parts.Queue->ProgressTick();
    const PlayingShown after = Playing();
    const bool trackChanged =
        after.Index != before.Index || after.AlbumIndex != before.AlbumIndex || after.Loaded != before.Loaded;
    const bool timesShown =
        CurrentView == ViewMode::NowPlaying && (UiState.InfoOverlayShown || UiState.InfoOverlayOpacity > 0);
    if (trackChanged || (timesShown && !(after == before))) {
        Parts.View->RequestRedraw();
    }
}

void OnTimer(uint64_t id) {
    switch (id) {
    case kTimerFrame:
        Parts.View->RenderFrame();
        return;
    case kTimerQuit:
        MainWindow->Queue.KillTimer(kTimerQuit);
        MainWindow->Queue.Post(WM_CLOSE);
        return;
    case kTimerClock:
        Parts.View->UpdateClock();
        return;
    case kTimerFirstShow:
        MainWindow->Queue.KillTimer(kTimerFirstShow);
        FirstDisplay();
        return;
    case kTimerProgress:
        ProgressTick();
        return;
    case kTimerKeepAwake:
        Parts.Power->ResetSystemIdleTimer();
        return;
    case kTimerDisplayOffBattery:
        MainWindow->Queue.KillTimer(kTimerDisplayOffBattery);
        Parts.Power->CheckDisplayOffOnBattery();
        return;
    case kTimerDisplayOffExternal:
        MainWindow->Queue.KillTimer(kTimerDisplayOffExternal);
        Parts.Power->CheckDisplayOffOnExternalPower();
        return;
    case kTimerTelephonyRestart:
        MainWindow->Queue.KillTimer(kTimerTelephonyRestart);
        Parts.Phone->Restart();
        return;
    case kTimerResumeAfterCall:
        MainWindow->Queue.KillTimer(kTimerResumeAfterCall);
        Parts.Queue->ResumeAfterCall();
        Parts.View->RequestRedraw();
        return;
    default:
        return;
    }
}

void OnKeyDown(uint64_t key) {
    Parts.Power->RestartDisplayOffTimers();
    switch (key) {
    case VK_F6:
        StepMusicVolume(kVolumeStep);
        return;
    case VK_F7:
        StepMusicVolume(-kVolumeStep);
        return;
    case VK_F4:
        if (DebugOn()) {
            Close();
        } else {
            SuspendAndMinimise();
        }
        return;
    case VK_F3:
        if (DebugOn()) {
            SuspendAndMinimise();
        }
        return;
    default:
        break;
    }
    const bool up = key == VK_UP;
    if (up || key == VK_DOWN) {
        // The lists decide from their offsets whether the key scrolls; nothing in the album list.
        if (CurrentView == ViewMode::FileList) {
            Parts.View->ScrollFileListByKey(up ? -kKeyScrollStep : kKeyScrollStep);
        } else if (CurrentView == ViewMode::NowPlaying) {
            Parts.View->ScrollTrackListByKey(up ? -kKeyScrollStep : kKeyScrollStep);
        }
        return;
    }
    if (CurrentView != ViewMode::NowPlaying) {
        return;
    }
    if (key == VK_LEFT) {
        Parts.Queue->PreviousTrack(); // auto-repeats included
    } else if (key == VK_RIGHT) {
        Parts.Queue->NextTrack();
    } else if (key == VK_RETURN) {
        Parts.Queue->TogglePause();
    }
}

void OnKeyUp(uint64_t key) {
    if (key == VK_APP_KEY_C3) {
        if (WindowState.DisplayKeyOff) {
            WindowState.DisplayKeyOff = false;
        } else {
            Parts.Power->SwitchDisplayOff();
            WindowState.DisplayKeyOff = true;
        }
        return;
    }
    if (Parts.Power->DisplayIsOn()) {
        WindowState.DisplayKeyOff = false;
    }
    Parts.View->EndKeyScrolling();
}

void OnCommand(uint64_t id) {
    if (DebugOn()) {
        Log(u"WM_COMMAND %d", static_cast<int32_t>(id));
    }
    switch (id) {
    case CMD_TOGGLE_PAUSE:
        Parts.Queue->TogglePause();
        return;
    case CMD_NEXT_TRACK:
        Parts.Queue->NextTrack();
        return;
    case CMD_PREVIOUS_TRACK:
        Parts.Queue->PreviousTrack();
        return;
    default:
        return;
    }
}

// A turned display (or a new display mode) is laid out again for what it now is; the music plays on.
void OnDisplayChange(uint64_t what) {
    if (what != SETTINGCHANGE_DISPLAY) {
        return;
    }
    if (MainDisplay != nullptr) {
        MainDisplay->NoteDisplayChange(); // its refresh period may have changed with the mode
    }
    if (DebugOn()) {
        Log(u"WM_KILLFOCUS: Angle=%d", static_cast<int32_t>(ScreenMetrics.Rotation));
    }
    ScreenMetrics.Rotation = ReadRotation();
    SetDisplayOrientation(ScreenMetrics.Rotation); // the text boxes follow the screen as it is held
    MainWindow->Window.SetPointerMapping(PointerMappingFor(ScreenMetrics));
    Parts.View->LayoutScreen();
    Parts.View->RequestRedraw();
}

// Only where the system reports no orientation of its own, so that a script cannot turn a screen
// away from how it is held.
void OnTurnRequest(uint64_t orientation) {
    if (MainWindow->Window.DisplayOrientation() >= 0) {
        return;
    }
    SetDisplayOrientation(static_cast<int32_t>(orientation));
    OnDisplayChange(SETTINGCHANGE_DISPLAY);
}

void OnPointer(uint32_t message, int64_t lParam) {
    auto x = static_cast<int32_t>(static_cast<uint64_t>(lParam) & 0xFFFF);
    auto y = static_cast<int32_t>((static_cast<uint64_t>(lParam) >> 16) & 0xFFFF);
    if (ScreenMetrics.IsSquare != 0) {
        x = x * 4 / 3;
        y = y * 4 / 3;
    }
    if (message == WM_LBUTTONDOWN) {
        Parts.Touch->OnPress(x, y);
    } else if (message == WM_MOUSEMOVE) {
        Parts.Touch->OnMove(x, y);
    } else {
        Parts.Touch->OnRelease(x, y);
    }
}

// Requests whose latest counts: a flood of them (another program's show requests, a chatty status
// source) folds into one waiting message instead of keeping the interface busy for each.
constexpr std::initializer_list<uint32_t> kRepeatedRequests = {
    MSG_SHOW_REQUEST,  WM_PAINT,          MSG_BATTERY,       MSG_SIGNAL_STRENGTH, MSG_OPERATOR,
    MSG_SOUND_PROFILE, MSG_STATUS_ICON_1, MSG_STATUS_ICON_2, MSG_CONNECTIVITY,    MSG_ENGINE_LEVELS};

// Whether a message may change what the screen shows. Nothing is drawn except for a change, so
// every message asks for a frame but those that never change the screen: the timers and the display
// change, which ask for themselves when they change something, the engine's level readings, requests
// that only show the window or copy the screen, and the way out.
bool MayChangeScreen(uint32_t message) {
    switch (message) {
    case WM_NULL:
    case WM_TIMER:
    case WM_WININICHANGE:
    case WM_KILLFOCUS:
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_QUIT:
    case MSG_ENGINE_LEVELS:
    case MSG_SHOW_REQUEST:
    case MSG_CAPTURE_SCREEN:
        return false;
    default:
        return true;
    }
}

// While the power manager keeps the display dark nothing is composed or presented and the frame
// timer stays off; whatever lights it again (input, a call, the application key) brings the frames
// back with the screen as it is now.
void FollowDisplayPower() {
    if (Parts.Power == nullptr) {
        return;
    }
    const bool dark = !Parts.Power->DisplayIsOn();
    if (dark == WindowState.Dark) {
        return;
    }
    WindowState.Dark = dark;
    if (dark) {
        PauseFrames();
    } else if (!WindowState.Hidden) {
        ResumeFrames();
        Parts.View->UpdateClock();
        Parts.View->RequestRedraw();
    }
}

// After each message: a frame for what it changed, the frames following the display's power, and
// the power manager following what plays (whatever started or stopped it).
struct ScreenRefresh {
    explicit ScreenRefresh(uint32_t message) : Redraw(MayChangeScreen(message)) {}
    ~ScreenRefresh() {
        if (Redraw && Parts.View != nullptr) {
            Parts.View->RequestRedraw();
        }
        if (Parts.Power != nullptr) {
            Parts.Power->FollowPlayback();
        }
        FollowDisplayPower();
    }
    ScreenRefresh(const ScreenRefresh&) = delete;
    ScreenRefresh& operator=(const ScreenRefresh&) = delete;
    bool Redraw;
};

} // namespace

int64_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    const MprisStateRefresh remoteRefresh; // the desktop's media controls see what this message changed
    const ScreenRefresh screenRefresh(message);
    switch (message) {
    case WM_CREATE:
        MainWindow->Queue.FoldRepeats(kRepeatedRequests);
        Parts.Power->StartNotifications();
        OnFocusGained();
        return 0;
    case WM_SETFOCUS:
        OnFocusGained();
        return 0;
    case WM_KILLFOCUS:
        OnFocusLost();
        return 0;
    case WM_SHOWWINDOW:
        if (wParam != 0) {
            ShowAgain();
        }
        return 0;
    case WM_PAINT:
        return 0; // nothing is drawn here: the next frame draws the whole screen
    case WM_CLOSE:
    case WM_DESTROY:
        Close();
        return 0;
    case WM_WININICHANGE:
        OnDisplayChange(wParam);
        return 0;
    case WM_LBUTTONDOWN:
        ShowAgain();
        OnPointer(message, lParam);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        OnPointer(message, lParam);
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_KEYDOWN:
        ShowAgain();
        OnKeyDown(wParam);
        return 0;
    case WM_KEYUP:
        OnKeyUp(wParam);
        return 0;
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case MSG_ENGINE_STATUS:
        if (wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
            Parts.Queue->PlaybackStopped(lParam);
        } else if (wParam == static_cast<uint64_t>(PlayerStatus::Playing)) {
            Parts.Queue->PlaybackPlaying();
        }
        return 0;
    case MSG_ENGINE_TRACK:
        Parts.Queue->TrackAdvanced();
        return 0;
    case MSG_STREAM_TITLE:
        Parts.Queue->StreamTitle();
        return 0;
    case MSG_SIGNAL_STRENGTH:
        Parts.Status->UpdateSignalStrength(static_cast<uint8_t>(wParam));
        return 0;
    case MSG_BATTERY:
        Parts.Power->UpdateBattery(static_cast<uint8_t>(wParam), static_cast<uint8_t>(lParam));
        return 0;
    case MSG_OPERATOR:
        Parts.Status->UpdateOperator();
        return 0;
    case MSG_SOUND_PROFILE:
        Parts.Status->ReadProfileMode();
        return 0;
    case MSG_STATUS_ICON_1:
        Parts.Status->SetStatusIcon(1, (wParam & 1) != 0 ? 4 : 0);
        return 0;
    case MSG_STATUS_ICON_2:
        Parts.Status->SetStatusIcon(2, (wParam & 2) != 0 ? 5 : 0);
        return 0;
    case MSG_CONNECTIVITY:
        Parts.Status->ReadStatusIcons();
        return 0;
    case MSG_SHOW_REQUEST: // a second start: show the running copy
        if (DebugOn()) {
            Log(u"show request");
        }
        ShowRequested();
        return 0;
    case MSG_OPEN_REQUEST: // a second start with a folder or file: show it, playing a file
        ShowRequested();
        OpenHandedOverRequest();
        return 0;
    case MSG_CALL_EVENT:
    case MSG_SIMULATED_CALL:
        Parts.Phone->HandleMessage(message, wParam, lParam);
        return 0;
    case MSG_MPRIS_COMMAND:
        RunMprisCommands();
        return 0;
    case MSG_OPEN_VERDICT:
        RunOpenVerdicts();
        return 0;
    case MSG_CAPTURE_SCREEN:
        CaptureScreen(wParam, lParam);
        return 0;
    case MSG_TURN_DISPLAY:
        OnTurnRequest(wParam);
        return 0;
    default:
        return 0; // the default window procedure does nothing with the rest
    }
}

} // namespace zeplo
