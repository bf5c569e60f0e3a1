#pragma once
#include "platform/options/PlatformOptions.h"

#include <string>

namespace zeplo {

// The start-up after the window's queue and the file-list worker exist: window, settings, display,
// metrics, folders, engines and the first-display timer, in that order. False when the program
// cannot run (no window, no display, no engines).
bool InitApplication(const PlatformOptions& options, const std::u16string& commandLine);

// Undoes the start-up's device set-up and fades the screen out; the window procedure calls it on
// WM_CLOSE and WM_DESTROY before it quits. Later calls do nothing. Returns true.
bool ShutdownApplication();

// Player at MusicVolume, InfoEngine silent. False as soon as either cannot be created.
bool CreateEngines();

} // namespace zeplo
