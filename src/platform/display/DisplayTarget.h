#pragma once

namespace zeplo {

// What a windowed display path presents into. The window backend hands one out and only the display
// backend of the same family looks inside, so the screen code never sees a window system's types.
class DisplayTarget {
public:
    virtual ~DisplayTarget() = default;
};

} // namespace zeplo
