#include "app/Entry.h"

#include "app/Application.h"
#include "app/ApplicationHooks.h"
#include "app/CommandLine.h"
#include "device/PhoneStatus.h"
#include "device/PowerManager.h"
#include "device/SystemBus.h"
#include "device/Telephony.h"
#include "engine/EngineApi.h"
#include "library/FileListPass.h"
#include "library/FileListWorker.h"
#include "library/PlayQueue.h"
#include "platform/files/Path.h"
#include "platform/ipc/MessageSocket.h"
#include "shell/AppMessages.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/HandedOverPaths.h"
#include "shell/Settings.h"
#include "ui/PostedMessageFilter.h"
#include "ui/Screens.h"
#include "ui/TouchInput.h"
#include "ui/WindowProc.h"

#include <cstdio>
#include <memory>

namespace zeplo {
namespace {

// How long the worker may take to finish its pass at exit before it is abandoned.
constexpr uint32_t kWorkerStopMs = 500;

void DestroyEngines() {
    // Their decoder threads must end before the process tears down what they use.
    for (PlayerEngine** engine : {&Player, &InfoEngine}) {
        if (*engine != nullptr) {
            PlayerEngineDestroy(*engine);
            *engine = nullptr;
        }
    }
}

} // namespace

int RunZeplo(const PlatformOptions& options) {
    MessageListener listener;
    // A copy already running is shown, and opens the folder or file this start was given.
    const std::u16string path = CommandLinePath(WidePath(options.CommandLine));
    const PostedMessage greeting = path.empty() ? PostedMessage{MSG_SHOW_REQUEST}
                                                : PostedMessage{MSG_OPEN_REQUEST, 0, 0, NativePath(path)};
    switch (listener.Claim("Zeplo", greeting)) {
    case ClaimResult::OtherRunning:
        return 0;
    case ClaimResult::Failed:
        // Messages from other programs and the single-instance check need the socket; play anyway.
        std::fprintf(stderr, "zeplo: no message socket; other programs cannot reach this window\n");
        break;
    case ClaimResult::Claimed:
        break;
    }

    // Without a window system the kernel's input devices stand in for the window.
    ApplicationWindow window(options.DisplayPath == DisplayPathChoice::Fbdev ? CreateEvdevWindow()
                                                                             : CreateSdlWindow());
    MainWindow = &window;
    const std::unique_ptr<PlayQueue> queue = CreatePlayQueue();
    const std::unique_ptr<Screens> screens = CreateScreens();
    const std::unique_ptr<TouchInput> touch = CreateTouchInput();
    const std::unique_ptr<PowerManager> power =
        CreatePowerManager(window.Queue, ApplicationDeviceHooks(), SystemPowerEnvironment());
    const std::unique_ptr<Telephony> telephony =
        CreateTelephony(window.Queue, ApplicationDeviceHooks(), SharedSystemBus);
    const std::unique_ptr<PhoneStatus> status = CreatePhoneStatus();
    Parts = ShellParts{queue.get(),     screens.get(), touch.get(),        power.get(),
                       telephony.get(), status.get(),  ShutdownApplication};
    listener.Start(window.Queue, AcceptsPostedMessage,
                   [](const PostedMessage& message) { AddHandedOverPath(WidePath(message.text)); });

    FileListWorker worker(DrawAbort);
    int exitCode = 1;
    if (!worker.Start(DrawFileListRows)) {
        if (Settings.DebugOn != 0) {
            Log(u"Error: StartMusicFileEvent");
        }
    } else {
        ListWorker = &worker;
        if (InitApplication(options, WidePath(options.CommandLine))) {
            Message message;
            while (window.Queue.Get(message)) {
                WindowProc(message.message, message.wParam, message.lParam);
            }
            exitCode = static_cast<int>(message.wParam);
        }
    }

    DrawAbort.store(1);
    worker.Stop(kWorkerStopMs);
    ListWorker = nullptr;
    listener.Close();
    // A start that failed half-way has not been through the window's shutdown.
    ShutdownApplication();
    DestroyEngines();
    window.Window.Destroy();
    MainWindow = nullptr;
    Parts = ShellParts{};
    FlushSettings();
    return exitCode;
}

} // namespace zeplo
