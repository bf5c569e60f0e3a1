#pragma once
#include <cstdint>

namespace zeplo {

class Surface;

// A held row's highlight, in pixels.
struct RowHighlight {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The interface state every screen and the touch handling share. Scroll values are in layout units,
// highlights in pixels. Interface thread only.
struct UiStateRecord {
    // The album or file list: 0 shows the top, negative values scroll down; the normal range is
    // ListScrollLimit .. 0. The limits and the track list's offset are kept by the lists that set
    // them (library/FolderLists.h, library/AlbumTrackList.h).
    int32_t ScrollOffset = 0;

    bool Dragging = false;
    bool KeyScrolling = false;
    bool ListBouncing = false; // beyond one of the list's ends
    bool TrackBouncing = false;

    // The vertical drag since the press, then the decaying fling amount, and its divisor.
    double FlingDistance = 0.0;
    uint32_t FlingTime = 0; // ms
    // The horizontal counterparts on the now-playing screen.
    double SwipeDistance = 0.0;
    uint32_t SwipeTime = 0; // ms

    // Absolute finger speeds of the last two moves, layout units per second.
    double SpeedY = 0.0;
    double PreviousSpeedY = 0.0;
    double SpeedX = 0.0;
    double PreviousSpeedX = 0.0;

    uint32_t MoveInterval = 0; // ms between the last two finger events
    uint32_t LastMoveTime = 0; // ms ticks
    uint32_t PressTime = 0;

    // Press point, previous and current finger position, layout units.
    int32_t PressX = 0;
    int32_t PressY = 0;
    int32_t LastX = 0;
    int32_t LastY = 0;
    int32_t TouchX = 0;
    int32_t TouchY = 0;

    // Toolbar and quit-question buttons held.
    bool LeftButtonPressed = false;
    bool CentreButtonPressed = false;
    bool RightButtonPressed = false;
    bool OkPressed = false;
    bool CancelPressed = false;

    // List rows held, and their highlights.
    bool FileRowPressed = false;
    bool FolderRowPressed = false;
    bool TrackRowPressed = false;
    RowHighlight FileRowHighlight;
    RowHighlight FolderRowHighlight;
    RowHighlight TrackRowHighlight;

    // Now-playing controls held.
    bool BackPressed = false;
    bool ListTogglePressed = false;
    bool PlayPressed = false;
    bool NextPressed = false;
    bool PreviousPressed = false;
    bool RepeatPressed = false;
    bool ShufflePressed = false;
    bool VolumeDragging = false;

    uint8_t QuitQuestion = 0; // 0 none, QuitQuestionShown while asked
    bool TrackListShown = false;
    bool InfoOverlayShown = false;

    // Fades, per frame.
    uint8_t InfoOverlayOpacity = 0; // 0..30
    uint8_t StatusLineOpacity = 0;  // 0..15
    uint8_t ToolbarOpacity = 0;     // 0..25
    double VersionTextX = 30.0;     // still while above 0, then slides left

    bool QuitPending = false; // quitting was confirmed; the window closes next

    // The knob's x as last drawn (layout units), for the knob's touch test.
    int32_t VolumeKnobX = 0;
};

constexpr uint8_t QuitQuestionShown = 3;

extern UiStateRecord UiState;

// Scratch pictures of the transitions: the outgoing screen of a slide, the flip's frame and its
// reflection.
extern Surface ScreenSnapshot;
extern Surface FrameScratch;
extern Surface FlipReflection;

} // namespace zeplo
