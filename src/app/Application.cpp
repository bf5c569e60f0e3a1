#include "app/Application.h"

#include "app/CommandLine.h"
#include "device/LockScreen.h"
#include "device/PhoneStatus.h"
#include "device/PowerManager.h"
#include "device/Telephony.h"
#include "engine/EngineApi.h"
#include "gfx/Display.h"
#include "library/LibraryNavigation.h"
#include "platform/files/Path.h"
#include "platform/system/SystemInfo.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Folders.h"
#include "shell/Metrics.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "shell/TimerIds.h"
#include "shell/UiStrings.h"
#include "ui/MprisRemote.h"
#include "ui/OpenTargets.h"
#include "ui/Screens.h"
#include "ui/WindowProc.h"

#include <cstdio>
#include <string>

namespace zeplo {
namespace {

// The display path that presents through the window (the other is the bare frame buffer).
constexpr int32_t kPreferredDisplayPath = 2;

Display TheDisplay;
bool shutDown = false;

bool DebugOn() {
    return Settings.DebugOn != 0;
}

bool ReadDisplayMode(const PlatformOptions& options, int32_t& width, int32_t& height) {
    width = options.ScreenWidth;
    height = options.ScreenHeight;
    if (!options.Fullscreen) {
        return true;
    }
    std::string error;
    if (!MainWindow->Window.InitVideo(error) || !MainWindow->Window.DesktopSize(width, height)) {
        Log(u"%s", WidePath(error).c_str());
        return false;
    }
    return true;
}

bool OpenDisplay() {
    const int32_t result = TheDisplay.Init(MainWindow->Window.Target(), kPreferredDisplayPath);
    if (result == 1) {
        MainDisplay = &TheDisplay;
        return true;
    }
    const std::u16string& reason = TheDisplay.ErrorText();
    Log(u"%s", reason.c_str());
    MainWindow->Window.ShowMessageBox("Quarn", NativePath(reason));
    return false;
}

} // namespace

bool CreateEngines() {
    Player = PlayerEngineCreate();
    if (Player == nullptr) {
        return false;
    }
    PlayerEngineSetVolume(Player, Settings.MusicVolume);
    InfoEngine = PlayerEngineCreate();
    if (InfoEngine == nullptr) {
        return false;
    }
    PlayerEngineSetVolume(InfoEngine, 0);
    return true;
}

bool InitApplication(const PlatformOptions& options, const std::u16string& commandLine) {
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    if (!ReadDisplayMode(options, modeWidth, modeHeight)) {
        return false;
    }
    SetScreenSize(ScreenMetrics, modeWidth, modeHeight, ReadRotation());

    // The window stands in for the panel, whose pixels keep their native orientation: a turned screen
    // is drawn turned into it, so it takes the mode's size, not the user-facing one.
    std::string error;
    if (!MainWindow->Window.Create("Zeplo", modeWidth, modeHeight, options.Fullscreen, error)) {
        Log(u"%s", WidePath(error).c_str());
        std::fprintf(stderr, "zeplo: no window: %s\n", error.c_str());
        return false;
    }
    WindowProc(WM_CREATE, 0, 0);

    LoadSettings();
    Log(u" zeplo v0.10");
    Log(u"%s", OemInfoText().c_str());
    if (DebugOn()) {
        Log(u"sysWidth=%d sysHeight=%d A=%d", ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight,
            static_cast<int32_t>(ScreenMetrics.StartRotation));
    }

    if (!OpenDisplay()) {
        return false;
    }
    MainWindow->Window.SetCursor(CursorShape::Wait);
    ScreenMetrics.FrameWidth = TheDisplay.Width;
    ScreenMetrics.FrameHeight = TheDisplay.Height;
    ComputeMetrics(ScreenMetrics, LayoutMetrics);
    MainWindow->Window.SetPointerMapping(PointerMappingFor(ScreenMetrics));
    if (DebugOn()) {
        Log(u"gxWidth=%d gxHeight=%d", ScreenMetrics.FrameWidth, ScreenMetrics.FrameHeight);
    }

    // A station or a play list given on the command line plays once the player runs (judged off the
    // interface thread like the remote's); the folder stays the one the settings name.
    const std::u16string playTarget = PlayTargetOf(commandLine);
    std::u16string startFile; // "Open with" hands over a file: it plays once judged
    if (playTarget.empty()) {
        ApplyCommandLine(commandLine, BrowseFolder, &startFile);
    }
    if (DebugOn()) {
        Log(u"<%s>", BrowseFolder.c_str());
    }
    SplitStartFolder(BrowseFolder, ListFolder, SavedBrowseFolder);

    const std::u16string programFolder = ProgramFolder();
    LoadSkin(programFolder);
    MainWindow->Window.SetIcon(JoinPath(programFolder, u"gfx/zeplo.png"));
    Parts.Status->ReadSignalStrength();
    NotifyMorvane(MSG_PLAYER_STARTED, 0);
    LoadUiStrings(programFolder);
    Parts.View->LayoutScreen();
    Parts.Status->UpdateOperator();
    Parts.View->UpdateClock();
    Parts.Power->PollBattery();
    Parts.Status->ReadStatusIcons();

    if (DebugOn()) {
        Log(u"<%s>", BrowseFolder.c_str());
    }
    // The engines first: the files listed are those they play, plug-in formats among them.
    if (!CreateEngines()) {
        return false;
    }
    ListMusicFiles();
    MainWindow->Window.SetCursor(CursorShape::Arrow);

    Parts.Power->SetUp();
    Parts.Phone->Initialize(); // a phone that cannot start only costs the call handling
    StartOpenTargets(MainWindow->Queue);
    if (!startFile.empty()) {
        OpenStartFile(startFile);
    }
    StartMprisRemote(MainWindow->Queue);
    if (!playTarget.empty()) {
        OpenTarget(playTarget, [playTarget](const std::string& failure) {
            if (!failure.empty()) {
                std::fprintf(stderr, "zeplo: %s cannot play: %s\n", NativePath(playTarget).c_str(),
                             failure.c_str());
            }
        });
    }

    MainWindow->Queue.SetTimer(kTimerFirstShow, 0);
    return true;
}

bool ShutdownApplication() {
    if (shutDown) {
        return true;
    }
    shutDown = true;
    StopMprisRemote();
    StopOpenTargets();
    Parts.Power->KillAllTimers();
    Parts.Power->Shutdown();
    Parts.Phone->Shutdown();
    if (MainDisplay != nullptr) {
        MainDisplay->FadeOut(ScreenMetrics.IsVga != 0 ? 3 : 1);
        MainDisplay->Destroy();
        MainDisplay = nullptr;
    }
    return true;
}

} // namespace zeplo
