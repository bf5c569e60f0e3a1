/*
 * Composes each frame for the current view and provides the Screens object through which drawing,
 * the clock and key scrolling are reached. ComposeScreen only fills the display's buffer;
 * RenderScreen also presents it. Scrolling is passed on to the ListMotion hooks and does nothing
 * while they are unset.
 */
#include "gfx/Display.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/StatusClock.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/FramePacing.h"
#include "ui/LayoutScreen.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenDrawing.h"
#include "ui/Screens.h"
#include "ui/UiState.h"

namespace zeplo {
namespace {

constexpr uint8_t kHeldRowDarkening = 15;

void DarkenHeld(bool held, const RowHighlight& h) {
    if (held) {
        FillWith(BlackBrush, h.Left, h.Top, h.Right, h.Bottom, kHeldRowDarkening);
    }
}

class ZeploScreens final : public Screens {
public:
    // The zeplo:: is needed: without it the method would call itself without end.
    void LayoutScreen() override { zeplo::LayoutScreen(); }
    void ComposeScreen() override { zeplo::ComposeScreen(); }
    void RenderFrame() override { RunFrame(); }
    void RequestRedraw() override { RequestFrame(); }
    void UpdateClock() override {
        if (zeplo::UpdateClock()) {
            RequestFrame(); // only a new text is drawn: most ticks change nothing
        }
    }

    // The keys scroll only where the list has room to go, and not once quitting was confirmed.
    void ScrollFileListByKey(int32_t delta) override {
        if (UiState.QuitPending || ListMotion.ScrollList == nullptr) {
            return;
        }
        // Offsets are 0 at the top and negative further down. A negative delta moves back up, so
        // it is ignored at 0 and passes at -20; a positive one passes while the offset is not
        // below the limit.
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
        // Only a scroll begun by a key is ended here, so a drag by touch keeps its Dragging flag.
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
        // Drawn after the list, so that the darkening lies over the held row.
        DarkenHeld(UiState.FileRowPressed, UiState.FileRowHighlight);
        DarkenHeld(UiState.FolderRowPressed, UiState.FolderRowHighlight);
    }
    MainDisplay->EndDraw();
}

void RenderScreen() {
    ComposeScreen();
    if (MainDisplay != nullptr) {
        MainDisplay->Present();
    }
}

std::unique_ptr<Screens> CreateScreens() {
    return std::make_unique<ZeploScreens>();
}

} // namespace zeplo
