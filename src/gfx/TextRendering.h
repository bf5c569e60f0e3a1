#pragma once
#include <cstdint>

namespace zeplo {

// Text format flags of Surface::RenderText, with their GDI values. The program uses 0 (left, top),
// DT_WORDBREAK, DT_CENTER | DT_WORDBREAK and DT_SINGLELINE.
inline constexpr uint32_t DT_CENTER = 1;
inline constexpr uint32_t DT_WORDBREAK = 16;
inline constexpr uint32_t DT_SINGLELINE = 32;
// Always in effect: "&" is shown as it stands, never taken as an accelerator mark.
inline constexpr uint32_t DT_NOPREFIX = 2048;
// Text that does not fit its box ends in an ellipsis (Surface::RenderTextInBox).
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
// Text that does not fit its box keeps its end behind an ellipsis, as a path keeps the folder it
// names (Surface::RenderTextInBox).
inline constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;

} // namespace zeplo
