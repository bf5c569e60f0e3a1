#pragma once
#include <cstdint>
#include <memory>

namespace zeplo {

// Presses, moves and releases of the one finger, in layout units (already mapped for square
// screens): drags, flings, swipes, the volume knob and taps. Interface thread only.
class TouchInput {
public:
    virtual ~TouchInput() = default;
    virtual void OnPress(int32_t x, int32_t y) = 0;
    virtual void OnMove(int32_t x, int32_t y) = 0;
    virtual void OnRelease(int32_t x, int32_t y) = 0;
};

std::unique_ptr<TouchInput> CreateTouchInput();

} // namespace zeplo
