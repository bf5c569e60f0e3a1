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

// The lists that move by themselves.
enum class MotionList : uint8_t { None, AlbumOrFiles, Tracks };

// What KineticScroll shows of a list's motion: the step of the fling or bounce being shown, which
// takes the list from From to To over one step's time, and the settling at whole rows towards Target
// once the motion has ended. Shown is the offset each last set: a list moved by anything else is left
// where it was put.
struct MotionStepRecord {
    MotionList List = MotionList::None;
    int32_t From = 0;
    int32_t To = 0;
    int32_t Shown = 0;
    uint32_t PhaseMs = 0;
    double FlingAfter = 0.0; // FlingDistance as the step left it
};
struct SettlingRecord {
    MotionList List = MotionList::None; // waiting for its motion to end, or settling
    bool Running = false;
    int32_t From = 0;
    int32_t Target = 0;
    int32_t Shown = 0;
    uint32_t ElapsedMs = 0;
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
    bool PressStoppedList = false; // this gesture's press caught a moving list: it taps nothing
    bool ListBouncing = false;     // beyond one of the list's ends
    bool TrackBouncing = false;

    // The vertical drag since the press, then the decaying fling amount, and its divisor.
    double FlingDistance = 0.0;
    uint32_t FlingTime = 0; // ms
    // The horizontal counterparts on the now-playing screen.
    double SwipeDistance = 0.0;
    uint32_t SwipeTime = 0; // ms
    MotionStepRecord MotionStep;
    SettlingRecord Settling;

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

    // Fades (ui/ScreenFades.h advances them with the time).
    uint8_t InfoOverlayOpacity = 0; // 0..InfoOverlayFullOpacity
    uint8_t StatusLineOpacity = 0;  // 0..StatusLineFullOpacity
    uint8_t ToolbarOpacity = 0;     // 0..ToolbarFullOpacity
    double VersionTextX = 30.0;     // still while above 0, then slides left

    bool QuitPending = false; // quitting was confirmed; the window closes next

    // The knob's x as last drawn (layout units), for the knob's touch test.
    int32_t VolumeKnobX = 0;
};

constexpr uint8_t QuitQuestionShown = 3;
constexpr uint8_t InfoOverlayFullOpacity = 30;
constexpr uint8_t StatusLineFullOpacity = 15;
constexpr uint8_t ToolbarFullOpacity = 25;

extern UiStateRecord UiState;

// Scratch pictures of the transitions: the outgoing screen of a slide, the flip's frame and its
// reflection.
extern Surface ScreenSnapshot;
extern Surface FrameScratch;
extern Surface FlipReflection;

} // namespace zeplo
