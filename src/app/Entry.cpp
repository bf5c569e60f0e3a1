#include "app/Entry.h"

#include "app/AppState.h"
#include "app/Application.h"
#include "app/DebugLog.h"
#include "app/FileListPass.h"
#include "app/FileListWorker.h"
#include "app/Settings.h"
#include "engine/PlayerEngine.h"
#include "platform/files/Path.h"
#include "platform/ipc/MessageSocket.h"
#include "ui/AppMessages.h"
#include "ui/PostedMessageFilter.h"
#include "ui/WindowProc.h"

#include <cstdio>

namespace zeplo {
namespace {

// How long the worker may take to finish its pass at exit before it is abandoned.
constexpr uint32_t kWorkerStopMs = 500;

void DestroyEngines() {
    // Their decoder threads must end before the process tears down what they use.
    for (PlayerEngine** engine : {&Player, &InfoEngine}) {
        if (*engine != nullptr) {
            PlayerEngine::Destroy(*engine);
            *engine = nullptr;
        }
    }
}

} // namespace

int RunZeplo(const PlatformOptions& options) {
    MessageListener listener;
    switch (listener.Claim("Zeplo", PostedMessage{MSG_SHOW_REQUEST, 0, 0})) {
    case ClaimResult::OtherRunning:
        return 0;
    case ClaimResult::Failed:
        // Messages from other programs and the single-instance check need the socket; play anyway.
        std::fprintf(stderr, "zeplo: no message socket; other programs cannot reach this window\n");
        break;
    case ClaimResult::Claimed:
        break;
    }

    ApplicationWindow window;
    MainWindow = &window;
    listener.Start(window.Queue, AcceptsPostedMessage);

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
    return exitCode;
}

} // namespace zeplo
