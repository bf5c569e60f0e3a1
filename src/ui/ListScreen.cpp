/*
 * Draws the list screen in layers: the current list's picture, then the status line, the bottom
 * bar, the version line and the skin notice over it. The bar shows either its buttons or the quit
 * question, chosen from UiState at each draw. Places come from ScreenLayout, where button
 * positions are in layout units but label positions are already in pixels, so the helpers here
 * convert between the two.
 */
#include "gfx/Display.h"
#include "library/ListPicture.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {
namespace {

// The toolbar's weight as it fades in: opaque once faded in, so no row scrolling under its bar or
// its buttons can be read.
uint8_t ToolbarWeight() {
    // Multiplying comes first because a whole-number division of a partial opacity by the full one
    // would give 0 until the fade ends. At ToolbarFullOpacity the result is exactly OpaqueWeight.
    return static_cast<uint8_t>(UiState.ToolbarOpacity * OpaqueWeight / ToolbarFullOpacity);
}

// Frame k of the toolbar button: 0 normal, 1 held, 2 the back button's face.
void DrawButtonFrame(int32_t layoutX, int32_t frame, uint8_t opacity) {
    const ScreenLayoutRecord& l = ScreenLayout;
    // The faces lie side by side in one picture, each ButtonWidth wide, so frame 2 is read from
    // two button widths in.
    DrawDoubled(Skin.ToolbarButton, layoutX, l.ToolbarButtonTop, l.ButtonWidth, l.ButtonHeight,
                frame * l.ButtonWidth, 0, BlitMode::BlendColorKey, opacity);
    NoteControl("toolbar-button", layoutX, l.ToolbarButtonTop, l.ButtonWidth, l.ButtonHeight);
}

void DrawButtonLabel(const Surface& label, int32_t x, int32_t y, bool held, uint8_t opacity) {
    if (!held) {
        DrawText(label, x, y, opacity, "toolbar-label");
    }
}

void DrawQuitQuestion(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const int32_t scale = ScreenMetrics.Scale;
    // Button frames are placed in layout units and labels in pixels: at scale 2 an x0 of 100 moves
    // a frame by 50 units and its label by 100 pixels.
    const int32_t layoutX0 = x0 / scale;
    // The bar starts 20 units higher than the plain toolbar to make room for the question above
    // the buttons. With a layout height of 320 it starts at 250, the text at 255 and the buttons
    // at 276.
    DrawPart(Skin.ToolbarBackground, 0, (l.BottomBarTop - 20) * scale, ScreenMetrics.ScreenWidth,
             Skin.ToolbarBackground.Height, 0, 0, BlitMode::BlendOpacity, ToolbarWeight());
    NoteBox("quit-bar", 0, (l.BottomBarTop - 20) * scale, ScreenMetrics.ScreenWidth,
            Skin.ToolbarBackground.Height, BoxKind::Bar);
    DrawButtonFrame(l.OkButtonX + layoutX0, UiState.OkPressed ? 1 : 0, ToolbarWeight());
    DrawButtonLabel(UiStrings.OkLabelImage, l.OkLabelX + x0, l.OkLabelY, UiState.OkPressed, OpaqueWeight);
    DrawButtonFrame(l.CancelButtonX + layoutX0, UiState.CancelPressed ? 1 : 0, ToolbarWeight());
    DrawButtonLabel(UiStrings.CancelLabelImage, l.CancelLabelX + x0, l.CancelLabelY, UiState.CancelPressed,
                    OpaqueWeight);
    // "Quit" and the question read as one line, centred on the screen.
    const Surface& quit = UiStrings.QuitLabelLightImage;
    const Surface& question = UiStrings.QuestionImage;
    // Both pictures are centred as one: on a 480 pixel screen, widths of 60 and 180 put the first
    // at 120 and the second at 180.
    const int32_t x = (ScreenMetrics.ScreenWidth - quit.Width - question.Width) / 2;
    const int32_t y = (l.BottomBarTop - 15) * scale;
    DrawText(quit, x, y, OpaqueWeight, "quit-question");
    DrawText(question, x + quit.Width, y, OpaqueWeight, "quit-question");
}

void DrawToolbarButtons(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const int32_t layoutX0 = x0 / ScreenMetrics.Scale;
    const uint8_t opacity = ToolbarWeight();
    DrawPart(Skin.ToolbarBackground, x0, l.BottomBarTop * ScreenMetrics.Scale, ScreenMetrics.ScreenWidth,
             Skin.ToolbarBackground.Height, 0, 0, BlitMode::BlendOpacity, opacity);
    NoteBox("toolbar", x0, l.BottomBarTop * ScreenMetrics.Scale, ScreenMetrics.ScreenWidth,
            Skin.ToolbarBackground.Height, BoxKind::Bar);
    // This button has no separate label; its normal face is frame 2, and holding it swaps in the
    // same held face as the others.
    DrawButtonFrame(l.LeftButtonX + layoutX0, UiState.LeftButtonPressed ? 1 : 2, opacity);
    if (SomethingLoaded()) {
        DrawButtonFrame(l.CentreButtonX + layoutX0, UiState.CentreButtonPressed ? 1 : 0, opacity);
        DrawButtonLabel(UiStrings.NowPlayingLabelImage, l.NowPlayingLabelX + x0, l.NowPlayingLabelY,
                        UiState.CentreButtonPressed, opacity);
    }
    DrawButtonFrame(l.RightButtonX + layoutX0, UiState.RightButtonPressed ? 1 : 0, opacity);
    DrawButtonLabel(UiStrings.QuitLabelImage, l.QuitLabelX + x0, l.QuitLabelY, UiState.RightButtonPressed,
                    opacity);
}

void DrawVersionLine() {
    // A negative position leaves the text partly off the left edge; anything above 0 is held at
    // the edge, so 12 draws at 0.
    const double shown = std::min(UiState.VersionTextX, 0.0);
    const auto x = static_cast<int32_t>(ScreenMetrics.Scale == 2 ? shown * 2 : shown);
    DrawText(Skin.VersionText, x, ScreenLayout.VersionTextY * ScreenMetrics.Scale, UiState.ToolbarOpacity,
             "version");
}

} // namespace

void DrawToolbar(int32_t x0) {
    if (UiState.QuitQuestion == QuitQuestionShown) {
        DrawQuitQuestion(x0);
    } else {
        DrawToolbarButtons(x0);
    }
}

void DrawListScreen() {
    // The list goes first because it is copied opaquely and would cover whatever was drawn beneath
    // it.
    CurrentListPicture().BlitToDisplay(MainDisplay, 0, ListPictureY(), 0, 0, 0, 0, BlitMode::Copy,
                                       OpaqueWeight, ScreenMetrics.Rotation);
    NoteListBoxes(CurrentListPicture(), 0, ListPictureY());
    DrawStatusLine();
    DrawToolbar(0);
    DrawVersionLine();
    DrawMissingSkinNotice();
}

} // namespace zeplo
