#pragma once

namespace zeplo {

// Puts every process-wide record of the interface back to its value at start: metrics, layout,
// view, settings, folders, lists, play order, status values, the window procedure's and the
// screens' state, the shell's parts. The objects a test creates (window, display, engines,
// worker) stay its own: their pointers are not touched. Loaded pictures (skin, texts, list and
// cover pictures) are left as they are; a test that draws loads what it needs.
void ResetProgramRecords();

} // namespace zeplo
