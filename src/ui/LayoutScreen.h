#pragma once

namespace zeplo {

// Recomputes ScreenLayout from the skin, the interface texts and ScreenMetrics. After a turn
// between upright and sideways the layout width and height are exchanged first.
void LayoutScreen();

} // namespace zeplo
