#pragma once
#include "gfx/Surface.h"
#include "library/ListPicture.h"

#include <cstdint>
#include <vector>

namespace zeplo {

// The drawing steps the screens are composed of, all into MainDisplay's back buffer at the current
// orientation. Interface thread only.

// Blits at pixel positions, whole pictures or the part (sx, sy, w, h).
void DrawPicture(const Surface& picture, int32_t x, int32_t y, BlitMode mode, uint8_t opacity);
void DrawPart(const Surface& picture, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
              BlitMode mode, uint8_t opacity);
// A picture that exists at one resolution only: doubled on double-resolution screens, or its
// double-size twin drawn there, so (x, y) and the part are in layout units.
void DrawDoubled(const Surface& picture, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                 BlitMode mode, uint8_t opacity);
// Darkens or tints the pixel rectangle with the brush.
void FillWith(const Brush& brush, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t opacity);

// While a capture asks for them, the boxes of the texts and controls a composed frame draws, in
// screen pixels (out null: none are noted, which is the normal case).
void NoteDrawnBoxes(std::vector<DrawnBox>* out);
void NoteBox(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, BoxKind kind);
// A control drawn doubled: its box in layout units.
void NoteControl(const char* name, int32_t x, int32_t y, int32_t w, int32_t h);
// A picture of text, colour-keyed at pixel position (x, y), its box noted under name.
void DrawText(const Surface& text, int32_t x, int32_t y, uint8_t opacity, const char* name);
// The boxes drawn into the part of a list picture that shows at screen row y.
void NoteListBoxes(ListPicture& list, int32_t x, int32_t y);

// A picture a transition moves: a plain Surface, a list picture, or nothing.
struct ScreenPicture {
    const Surface* Plain = nullptr;
    ListPicture* List = nullptr;

    int32_t Width() const;
    int32_t Height() const;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    void Draw(int32_t x, int32_t y) const; // mode Copy
    // As Surface::CopyFrom.
    int32_t CopyTo(Surface& out, int32_t width, int32_t height, int32_t x, int32_t y) const;
};

// Where the list picture of the current list screen is drawn: its top margin is one screen.
int32_t ListPictureY();
// The list picture the current list screen shows.
ListPicture& CurrentListPicture();

void DrawListScreen();                // picture, status line, toolbar, version line
void DrawToolbar(int32_t x0);         // x0: pixels, the toolbar's screen during a slide
void DrawNowPlayingLayer(int32_t x0); // nothing at x0 <= -ScreenWidth
void DrawNowPlayingMiddle(int32_t x0);
void DrawNowPlayingBars(int32_t x0); // the top and bottom parts, also drawn during a flip
void DrawStatusLine();
// Why the screen is bare, in its middle, while the skin folder is missing.
void DrawMissingSkinNotice();

// The current screen into the back buffer as the state is; no present.
void ComposeScreen();
// ComposeScreen and present.
void RenderScreen();

// Stops the frame timer around a transition that draws its own frames, and asks for the frame that
// follows it.
void StopFrameTimer();
void StartFrameTimer();

// direction 1: first leaves to the left, second arrives from the right; 2: first arrives from the
// left, second leaves to the right. toolbarFollows and layerFollows: 0 fixed (the layer hidden), 1 the
// first picture, 2 the second, 3 (the layer only, direction 1) at 0.
void SlideScreens(ScreenPicture first, ScreenPicture second, int32_t firstX, int32_t firstY, int32_t secondX,
                  int32_t secondY, int32_t direction, bool moveHighlight, uint32_t pauseMs,
                  int32_t toolbarFollows, int32_t layerFollows);

// The card turn between the cover and the track list; toggles TrackListShown half-way.
void FlipPictures(ScreenPicture front, ScreenPicture back, int32_t frontY, int32_t backY,
                  bool frontReflection, bool backReflection, int32_t direction);

} // namespace zeplo
