#pragma once
#include "gfx/Surface.h"

#include <cstdint>
#include <string>

namespace zeplo {

// The skin: the pictures of the gfx folder beside the program, and the bars derived from them. A
// picture that is missing or cannot be decoded stays empty: it draws nothing and measures 0 x 0.
// Pictures with a double-resolution file are drawn 1:1 in pixels; the others are doubled on
// double-resolution screens.
struct SkinPictures {
    Surface TopBar;           // source of the three stretched bars; not drawn itself
    Surface NowPlayingTopBar; // the longer screen side wide, so it covers either orientation
    Surface NowPlayingBottomBar;
    Surface ToolbarBackground;
    Surface VersionText;
    Surface Play;  // shown while paused
    Surface Pause; // shown while playing
    Surface Forward;
    Surface Backward;
    Surface Pressed;   // drawn centred over a round button while it is held
    Surface Repeat;    // two frames side by side: off, on
    Surface Shuffle;   // two frames side by side: off, on
    Surface UpButtons; // back in columns 0-36, list in 37-69
    Surface DefaultCover;
    Surface DefaultThumb;
    Surface PlayingMark;
    Surface PausedMark;
    Surface VolumeBarOn;
    Surface VolumeBarOff;
    Surface VolumeKnob;
    Surface ProgressBarOn;
    Surface ProgressBarOff;
    Surface TrackListBackground;
    Surface ListBackground;
    Surface ToolbarButton; // three equal frames: normal, held, the back button's face
    Surface RowButton;
    Surface StatusIcons;
    Surface TransportBacking; // drawn centred behind each transport button; optional
};

extern SkinPictures Skin;

// A picture that exists in one resolution may have a double-size twin, "NAME@2.png" beside
// "NAME.png", loaded on double-resolution screens only. The single picture keeps its place in Skin
// and gives the layout its size in layout units; the twin is what is drawn in its place. Null when
// there is none, so a skin without twins looks as it always did.
const Surface* SkinTwinOf(const Surface& picture);
// The twin where there is one, else the picture itself: for pictures drawn 1:1 in pixels.
const Surface& SkinPictureToDraw(const Surface& picture);

extern Brush BlackBrush; // darkening overlays
extern Brush GreyBrush;  // signal-strength bars
extern Brush BlueBrush;  // a held track-list row

// Columns of the status-icon strip; icon 0 is the battery outline.
struct IconColumns {
    int32_t First;
    int32_t Width;
};
inline constexpr int32_t kStatusIconCount = 8;
inline constexpr IconColumns kStatusIconColumns[kStatusIconCount] = {
    {0, 22}, {23, 22}, {45, 22}, {67, 22}, {88, 15}, {110, 22}, {152, 17}, {170, 18},
};

inline constexpr char16_t kVersionLine[] = u" zeplo v0.10 by Nuvik";

// Loads every picture from programFolder/gfx at the Scale and sizes of ScreenMetrics and
// LayoutMetrics, creates the brushes and sets the toolbar button's size in ScreenLayout. A missing
// gfx folder is logged and said on the screen (SkinMissingNotice).
void LoadSkin(const std::u16string& programFolder);

// Why the screen has no skin, rendered for the middle of the screen; empty when the skin is there.
extern Surface SkinMissingNotice;

} // namespace zeplo
