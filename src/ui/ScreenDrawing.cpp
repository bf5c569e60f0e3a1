/*
 * Puts pictures, parts of pictures and tinted rectangles into the display's back buffer, adding
 * the current rotation to each call. Callers work in pixels, except in the doubled steps, which
 * take layout units and scale them here. Beside the drawing, an optional shared sink collects
 * named boxes in pixels while a capture has it set. The rest lets transitions treat plain and list
 * pictures alike, places the list picture by the scroll offset, and pauses the frame timer around
 * a transition.
 */
#include "ui/ScreenDrawing.h"

#include "gfx/Display.h"
#include "library/ListPicture.h"
#include "library/ListPictures.h"
#include "shell/AppState.h"
#include "shell/Skin.h"
#include "shell/TimerIds.h"
#include "ui/FramePacing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {

void DrawPicture(const Surface& picture, int32_t x, int32_t y, BlitMode mode, uint8_t opacity) {
    // The zero width and height select the whole picture.
    picture.BlitToDisplay(MainDisplay, x, y, 0, 0, 0, 0, mode, opacity, ScreenMetrics.Rotation);
}

void DrawPart(const Surface& picture, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
              BlitMode mode, uint8_t opacity) {
    // A width or height of 0 would mean the whole picture: an empty part draws nothing.
    if (w <= 0 || h <= 0) {
        return;
    }
    picture.BlitToDisplay(MainDisplay, x, y, w, h, sx, sy, mode, opacity, ScreenMetrics.Rotation);
}

void DrawDoubled(const Surface& picture, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                 BlitMode mode, uint8_t opacity) {
    if (w <= 0 || h <= 0) {
        return;
    }
    // At any scale but 2 layout units are used as pixels unchanged. At 2, a part at x 10 and 16
    // wide is taken from the twin as 32 pixels drawn at 20.
    if (ScreenMetrics.Scale != 2) {
        picture.BlitToDisplay(MainDisplay, x, y, w, h, sx, sy, mode, opacity, ScreenMetrics.Rotation);
    } else if (const Surface* twin = SkinTwinOf(picture)) {
        // The skin's double-size picture, drawn 1:1 where the single one would be doubled.
        twin->BlitToDisplay(MainDisplay, 2 * x, 2 * y, 2 * w, 2 * h, 2 * sx, 2 * sy, mode, opacity,
                            ScreenMetrics.Rotation);
    } else {
        picture.BlitToDisplay2x(MainDisplay, x, y, w, h, sx, sy, mode, opacity, ScreenMetrics.Rotation);
    }
}

void FillWith(const Brush& brush, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity) {
    if (MainDisplay == nullptr) {
        return;
    }
    // The fill takes no brush argument, so the brush has to be selected on the display first.
    MainDisplay->SelectBrush(&brush);
    FillScreenRect(MainDisplay, x1, y1, x2, y2, opacity, ScreenMetrics.Rotation);
}

namespace {

// Borrowed from the capture and not owned; null means that nothing is noted.
std::vector<DrawnBox>* BoxSink = nullptr;

} // namespace

void NoteDrawnBoxes(std::vector<DrawnBox>* out) {
    BoxSink = out;
}

void NoteBox(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, BoxKind kind) {
    // Empty boxes are dropped, so a text picture without size leaves no entry.
    if (BoxSink != nullptr && w > 0 && h > 0) {
        BoxSink->push_back({name, x, y, w, h, kind});
    }
}

void NoteControl(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t s = ScreenMetrics.Scale;
    NoteBox(name, x * s, y * s, w * s, h * s, BoxKind::Control);
}

void DrawText(const Surface& text, int32_t x, int32_t y, uint8_t opacity, const char* name) {
    DrawPicture(text, x, y, BlitMode::BlendColorKey, opacity);
    NoteBox(name, x, y, text.Width, text.Height, BoxKind::Text);
}

void NoteListBoxes(ListPicture& list, int32_t x, int32_t y) {
    if (BoxSink != nullptr) {
        // Picture rows above the screen are skipped. On a screen 800 high, y -300 asks for 800
        // rows from row 300, and y 200 asks for 600 rows from row 0.
        const int32_t top = std::max(-y, 0);
        list.DrawnBoxes(top, ScreenMetrics.ScreenHeight - std::max(y, 0), x, y, *BoxSink);
    }
}

void DrawMissingSkinNotice() {
    const Surface& notice = SkinMissingNotice;
    DrawText(notice, (ScreenMetrics.ScreenWidth - notice.Width) / 2,
             (ScreenMetrics.ScreenHeight - notice.Height) / 2, OpaqueWeight, "skin-missing");
}

int32_t ScreenPicture::Width() const {
    // The list picture wins if both pointers are set; with neither the size is 0, which makes
    // Empty() true.
    if (List != nullptr) {
        return List->Width();
    }
    return Plain != nullptr ? Plain->Width : 0;
}

int32_t ScreenPicture::Height() const {
    if (List != nullptr) {
        return List->Height();
    }
    return Plain != nullptr ? Plain->Height : 0;
}

void ScreenPicture::Draw(int32_t x, int32_t y) const {
    if (List != nullptr) {
        List->BlitToDisplay(MainDisplay, x, y, 0, 0, 0, 0, BlitMode::Copy, OpaqueWeight,
                            ScreenMetrics.Rotation);
    } else if (Plain != nullptr) {
        DrawPicture(*Plain, x, y, BlitMode::Copy, OpaqueWeight);
    }
}

int32_t ScreenPicture::CopyTo(Surface& out, int32_t width, int32_t height, int32_t x, int32_t y) const {
    if (List != nullptr) {
        return List->CopyTo(out, width, height, x, y);
    }
    return Plain != nullptr ? out.CopyFrom(*Plain, width, height, x, y) : 0;
}

int32_t ListPictureY() {
    // With offset 0, layout height 480 and scale 2 the picture sits at -960, its top margin just
    // above the screen. A lower offset moves it further up.
    return (UiState.ScrollOffset - ScreenMetrics.LayoutHeight) * ScreenMetrics.Scale;
}

ListPicture& CurrentListPicture() {
    // Any view other than the file list gives the folder list, now-playing included, so callers
    // check the view where that matters.
    return CurrentView == ViewMode::FileList ? FileListImage : FolderListImage;
}

void StopFrameTimer() {
    if (MainWindow != nullptr) {
        MainWindow->Queue.KillTimer(kTimerFrame);
    }
}

void StartFrameTimer() {
    // Sets no timer itself; it only asks for a frame.
    RequestFrame(); // the screen as it is after the transition
}

} // namespace zeplo
