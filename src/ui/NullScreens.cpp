#include "ui/Screens.h"

#include "library/StatusClock.h"
#include "ui/ScreenLayout.h"

namespace zeplo {
namespace {

// Until the screens exist the back buffer stays as the display cleared it; the layout and the clock
// they will draw from are kept current already.
class NullScreens final : public Screens {
public:
    void LayoutScreen() override { zeplo::LayoutScreen(); }
    void ComposeScreen() override {}
    void RenderFrame() override {}
    void RequestRedraw() override {}
    void UpdateClock() override {
        if (zeplo::UpdateClock()) {
            RequestRedraw();
        }
    }
    void ScrollFileListByKey(int32_t) override {}
    void ScrollTrackListByKey(int32_t) override {}
    void EndKeyScrolling() override {}
};

} // namespace

std::unique_ptr<Screens> CreateScreens() {
    return std::make_unique<NullScreens>();
}

} // namespace zeplo
