/*
 * Defines the shell's shared state, with each pointer null until start-up code sets it.
 */
#include "shell/AppState.h"

namespace zeplo {

ScreenMetricsRecord ScreenMetrics;
LayoutMetricsRecord LayoutMetrics;
ViewMode CurrentView = ViewMode::FileList;
ApplicationWindow* MainWindow = nullptr;
Display* MainDisplay = nullptr;
FileListWorker* ListWorker = nullptr;
// Atomic because the interface thread and the worker both write it.
std::atomic<int32_t> DrawAbort{0};
PlayerEngine* Player = nullptr;
PlayerEngine* InfoEngine = nullptr;
ShellParts Parts;

} // namespace zeplo
