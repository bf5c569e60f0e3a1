/*
 * Prints playback progress either as one line rewritten in place or as separate lines when
 * something changes. Show remembers the last status and title to suppress repeats, and Finish
 * resets that memory in both modes.
 */
#include "ProgressLine.h"

namespace zeplo {

void ProgressLine::Show(PlayerStatus status, uint32_t positionMs, uint32_t durationMs,
                        const std::string& title, bool stream) {
    // Starting lasts a moment before Playing: a line of its own would only repeat the next one.
    if (status == PlayerStatus::Stopped || (!live_ && status == PlayerStatus::Starting)) {
        return;
    }
    if (!live_ && shown_ && status == lastStatus_ && (stream || title == lastTitle_)) {
        return;
    }
    shown_ = true;
    lastStatus_ = status;
    lastTitle_ = title;
    // Whole seconds, rounded down: 125999 ms gives 125, printed as 2:05.
    const uint32_t position = positionMs / 1000;
    const uint32_t duration = durationMs / 1000;
    const char* state = status == PlayerStatus::Paused ? " (paused)" : "";
    // The escape clears the rest of the line, where the tail of a longer earlier text would
    // remain.
    const char* end = live_ ? "\x1b[K" : "\n";
    if (live_) {
        std::fputc('\r', out_);
    }
    if (stream) {
        std::fprintf(out_, "%u:%02u  %s%s", position / 60, position % 60, title.c_str(), end);
    } else {
        std::fprintf(out_, "%u:%02u / %u:%02u  %s%s%s", position / 60, position % 60, duration / 60,
                     duration % 60, title.c_str(), state, end);
    }
    std::fflush(out_);
}

void ProgressLine::Finish() {
    if (live_ && shown_) {
        std::fputc('\n', out_);
    }
    // With this cleared, the next Show prints even if status and title are unchanged.
    shown_ = false;
}

} // namespace zeplo
