#pragma once
#include <cstdio>
#include <string>

#include "core/EngineTypes.h"

namespace zeplo {

// The play command's progress: on a terminal one live line rewritten in place; into a file or a
// pipe, where escapes and carriage returns would only be noise, one line per change of state or title.
class ProgressLine {
public:
    ProgressLine(std::FILE* out, bool live) : out_(out), live_(live) {}

    // Positions in ms. A stopped track shows nothing: it has ended and its position is back at 0.
    // Lines are for Playing and Paused; the live line also shows Starting.
    // For a stream (no length) the title changes with the buffer's fill: a file or pipe gets a line
    // only when the state changes.
    void Show(PlayerStatus status, uint32_t positionMs, uint32_t durationMs, const std::string& title,
              bool stream = false);
    // Ends the live line before other output follows it.
    void Finish();

private:
    std::FILE* out_;
    bool live_;
    bool shown_ = false;
    PlayerStatus lastStatus_ = PlayerStatus::Stopped;
    std::string lastTitle_;
};

} // namespace zeplo
