#include "gfx/Display.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/StatusClock.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenDrawing.h"
#include "ui/Screens.h"
#include "ui/UiState.h"

#include <cstring>
#include <vector>

namespace zeplo {
namespace {

constexpr uint8_t kHeldRowDarkening = 15;

// The frame last put on screen by RenderScreen. A composed frame equal to it is not presented again,
// unless anything else was presented since (a slide, a fade) or the window asked to be drawn.
struct ShownFrame {
    std::vector<uint8_t> Pixels;
    uint32_t PresentCount = 0;
    bool RedrawWanted = true;
};
ShownFrame Shown;

bool SameAsShown(const Display& display) {
    const auto bytes = static_cast<size_t>(display.BackBufferBytes);
    return !Shown.RedrawWanted && display.PresentedFrames == Shown.PresentCount &&
           Shown.Pixels.size() == bytes && std::memcmp(Shown.Pixels.data(), display.BackBuffer, bytes) == 0;
}

void DarkenHeld(bool held, const RowHighlight& h) {
    if (held) {
        FillWith(BlackBrush, h.Left, h.Top, h.Right, h.Bottom, kHeldRowDarkening);
    }
}

class ZeploScreens final : public Screens {
public:
    void LayoutScreen() override { zeplo::LayoutScreen(); }
    void ComposeScreen() override { zeplo::ComposeScreen(); }
    void RenderFrame() override {
        RenderScreen();
        if (ListMotion.KineticStep != nullptr) {
            ListMotion.KineticStep();
        }
    }
    // Every frame draws the whole screen; this makes the next one reach the screen even when it
    // looks like the last.
    void RequestRedraw() override { Shown.RedrawWanted = true; }
    void UpdateClock() override { zeplo::UpdateClock(); }

    // The keys scroll only where the list has room to go, and not once quitting was confirmed.
    void ScrollFileListByKey(int32_t delta) override {
        if (UiState.QuitPending || ListMotion.ScrollList == nullptr) {
            return;
        }
        if (delta < 0 ? UiState.ScrollOffset < 0 : UiState.ScrollOffset >= ListScrollLimit) {
            UiState.KeyScrolling = true;
            ListMotion.ScrollList(delta);
        }
    }
    void ScrollTrackListByKey(int32_t delta) override {
        if (UiState.QuitPending || ListMotion.ScrollTrackList == nullptr) {
            return;
        }
        if (delta < 0 ? TrackListScrollOffset < 0 : TrackListScrollOffset >= TrackListScrollLimit) {
            UiState.KeyScrolling = true;
            ListMotion.ScrollTrackList(delta);
        }
    }
    void EndKeyScrolling() override {
        if (UiState.KeyScrolling) {
            UiState.Dragging = false;
            UiState.KeyScrolling = false;
        }
    }
};

} // namespace

void ComposeScreen() {
    if (MainDisplay == nullptr) {
        return;
    }
    MainDisplay->BeginDraw();
    if (CurrentView == ViewMode::NowPlaying) {
        MainDisplay->Clear(0);
        DrawNowPlayingLayer(0);
        DrawStatusLine();
    } else {
        DrawListScreen();
        DarkenHeld(UiState.FileRowPressed, UiState.FileRowHighlight);
        DarkenHeld(UiState.FolderRowPressed, UiState.FolderRowHighlight);
    }
    MainDisplay->EndDraw();
}

void RenderScreen() {
    ComposeScreen();
    Display* display = MainDisplay;
    if (display == nullptr || display->BackBuffer == nullptr || SameAsShown(*display)) {
        return;
    }
    if (display->Present() != 0) {
        Shown.Pixels.assign(display->BackBuffer, display->BackBuffer + display->BackBufferBytes);
        Shown.PresentCount = display->PresentedFrames;
        Shown.RedrawWanted = false;
    }
}

std::unique_ptr<Screens> CreateScreens() {
    return std::make_unique<ZeploScreens>();
}

} // namespace zeplo
