#pragma once

namespace zeplo {

// Recomputes ScreenLayout from the skin, the interface texts and ScreenMetrics. After a turn
// between upright and sideways the screen's width and height (pixels and layout units) are
// exchanged first, and the pictures drawn to them (lists, track list, titles) are drawn again.
void LayoutScreen();

} // namespace zeplo
