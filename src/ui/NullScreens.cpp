#include "ui/Screens.h"

namespace zeplo {
namespace {

// Until the skin and the screens exist the back buffer stays as the display cleared it.
class NullScreens final : public Screens {
public:
    void LayoutScreen() override {}
    void ComposeScreen() override {}
    void RenderFrame() override {}
    void RequestRedraw() override {}
    void UpdateClock() override {}
    void ScrollFileListByKey(int32_t) override {}
    void ScrollTrackListByKey(int32_t) override {}
    void EndKeyScrolling() override {}
};

} // namespace

std::unique_ptr<Screens> CreateScreens() {
    return std::make_unique<NullScreens>();
}

} // namespace zeplo
