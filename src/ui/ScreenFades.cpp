#include "ui/ScreenFades.h"

#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "ui/KineticScroll.h"
#include "ui/UiState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zeplo {
namespace {

// Opacity steps per kMotionStepMs, and the version line's slide in layout units per step.
constexpr int32_t kToolbarFadeStep = 10;
constexpr int32_t kStatusFadeStep = 5;
constexpr int32_t kOverlayFadeStep = 5;
constexpr double kVersionSlideStep = 0.5;

// What a fade has gone but not yet shown (in opacity x ms, so steps of any length add up exactly),
// and the value it last set: a value set from elsewhere (a change of screen clears the overlay)
// starts afresh.
struct FadeCarry {
    uint64_t Carry = 0;
    uint8_t Written = 0;
};
FadeCarry Toolbar;
FadeCarry StatusLine;
FadeCarry Overlay;

double Steps(uint32_t elapsedMs) {
    return static_cast<double>(elapsedMs) / kMotionStepMs;
}

bool Toward(uint8_t& value, uint8_t target, int32_t step, uint32_t elapsedMs, FadeCarry& fade) {
    if (value != fade.Written) {
        fade.Carry = 0;
    }
    if (value == target) {
        fade = {0, value};
        return false;
    }
    fade.Carry += static_cast<uint64_t>(step) * elapsedMs;
    const auto whole = static_cast<int32_t>(std::min<uint64_t>(fade.Carry / kMotionStepMs, UINT8_MAX));
    fade.Carry %= kMotionStepMs;
    const uint8_t before = value;
    value = static_cast<uint8_t>(value < target ? std::min<int32_t>(value + whole, target)
                                                : std::max<int32_t>(value - whole, target));
    fade.Written = value;
    return value != before;
}

bool ListScreenShown() {
    return CurrentView != ViewMode::NowPlaying;
}

bool CoverViewShown() {
    return CurrentView == ViewMode::NowPlaying && !UiState.TrackListShown;
}

// The version line's x in pixels as the list screen draws it.
int32_t VersionPixelX(double x) {
    return static_cast<int32_t>(std::min(x, 0.0) * ScreenMetrics.Scale);
}

double VersionEndX() {
    return -static_cast<double>(ScreenLayout.HalfWidth);
}

bool VersionSliding() {
    return ListScreenShown() && UiState.VersionTextX > VersionEndX();
}

uint8_t OverlayTarget() {
    return UiState.InfoOverlayShown ? InfoOverlayFullOpacity : 0;
}

} // namespace

bool AdvanceFades(uint32_t elapsedMs) {
    UiStateRecord& ui = UiState;
    bool changed =
        Toward(ui.StatusLineOpacity, StatusLineFullOpacity, kStatusFadeStep, elapsedMs, StatusLine);
    if (ListScreenShown()) {
        changed |= Toward(ui.ToolbarOpacity, ToolbarFullOpacity, kToolbarFadeStep, elapsedMs, Toolbar);
    }
    if (CoverViewShown()) {
        ui.InfoOverlayOpacity = std::min(ui.InfoOverlayOpacity, InfoOverlayFullOpacity);
        changed |= Toward(ui.InfoOverlayOpacity, OverlayTarget(), kOverlayFadeStep, elapsedMs, Overlay);
    }
    if (VersionSliding()) {
        const double before = ui.VersionTextX;
        ui.VersionTextX = std::max(before - kVersionSlideStep * Steps(elapsedMs), VersionEndX());
        changed |= VersionPixelX(ui.VersionTextX) != VersionPixelX(before);
    }
    return changed;
}

bool FadesRunning() {
    const UiStateRecord& ui = UiState;
    return ui.StatusLineOpacity != StatusLineFullOpacity ||
           (ListScreenShown() && ui.ToolbarOpacity != ToolbarFullOpacity) ||
           (CoverViewShown() && ui.InfoOverlayOpacity != OverlayTarget()) || VersionSliding();
}

uint32_t FadesQuietMs() {
    const UiStateRecord& ui = UiState;
    if (!VersionSliding()) {
        return FadesRunning() ? 0 : std::numeric_limits<uint32_t>::max();
    }
    const bool othersRun =
        ui.StatusLineOpacity != StatusLineFullOpacity || ui.ToolbarOpacity != ToolbarFullOpacity;
    if (othersRun) {
        return 0;
    }
    // The line moves one pixel further once its x has gone below the next pixel's edge.
    const double nextEdge = std::max(
        static_cast<double>(VersionPixelX(ui.VersionTextX) - 1) / ScreenMetrics.Scale, VersionEndX());
    const double steps = (ui.VersionTextX - nextEdge) / kVersionSlideStep;
    return static_cast<uint32_t>(std::ceil(steps * kMotionStepMs));
}

} // namespace zeplo
