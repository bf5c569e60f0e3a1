#include "ui/TouchInput.h"

namespace zeplo {
namespace {

// Until the screens have rows and buttons there is nothing a touch could hit.
class NullTouchInput final : public TouchInput {
public:
    void OnPress(int32_t, int32_t) override {}
    void OnMove(int32_t, int32_t) override {}
    void OnRelease(int32_t, int32_t) override {}
};

} // namespace

std::unique_ptr<TouchInput> CreateTouchInput() {
    return std::make_unique<NullTouchInput>();
}

} // namespace zeplo
