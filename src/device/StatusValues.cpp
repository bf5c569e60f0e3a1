#include "device/StatusValues.h"

#include "gfx/TextRendering.h"
#include "shell/AppState.h"

namespace zeplo {

StatusValuesRecord StatusValues;

void RenderOperatorImage(int32_t room) {
    constexpr int32_t kWholeText = 4096;
    const std::u16string& text = StatusValues.OperatorText;
    StatusValues.OperatorRoom = room;
    if (text.find_first_not_of(u' ') == std::u16string::npos ||
        StatusValues.OperatorImage.RenderTextInBox(LayoutMetrics.SmallFontHeight, 400, 0xFFFFFF, text,
                                                   DT_END_ELLIPSIS, room > 0 ? room : kWholeText, 1,
                                                   0x000000) == 0) {
        StatusValues.OperatorImage.Clear(false);
    }
}

} // namespace zeplo
