#pragma once
#include <cstdint>

namespace zeplo {

// Every position the screens and the touch handling use. "layout" values are in layout units (half
// a pixel's count on double-resolution screens), "pixels" values in pixels.
struct ScreenLayoutRecord {
    int32_t ButtonWidth = 0;  // layout: one frame of the toolbar button
    int32_t ButtonHeight = 0; // layout
    int32_t HalfWidth = 0;    // layout
    int32_t BottomBarTop = 0; // layout
    int32_t ToolbarButtonTop = 0;
    int32_t BatteryIconX = 0;
    int32_t BatteryFillX = 0; // status icons are laid out leftwards from here
    int32_t VersionTextY = 0;
    int32_t LeftButtonX = 0;
    int32_t CentreButtonX = 0;
    int32_t RightButtonX = 0;
    int32_t OkButtonX = 0;
    int32_t CancelButtonX = 0;
    int32_t NowPlayingLabelX = 0; // pixels: each label centred in its button
    int32_t NowPlayingLabelY = 0;
    int32_t QuitLabelX = 0;
    int32_t QuitLabelY = 0;
    int32_t OkLabelX = 0;
    int32_t OkLabelY = 0;
    int32_t CancelLabelX = 0;
    int32_t CancelLabelY = 0;
    int32_t PlayButtonX = 0;     // pixels
    int32_t ForwardButtonX = 0;  // pixels
    int32_t BackwardButtonX = 0; // pixels
    int32_t TransportTop = 0;    // pixels
    int32_t VolumeBarX = 0;      // layout
    int32_t VolumeBarY = 0;
    int32_t VolumeKnobY = 0; // touches below this line act on the volume
    int32_t ProgressBarX = 0;
    int32_t ProgressBarY = 0;
    int32_t RepeatFrameWidth = 0; // pixels
    int32_t ShuffleFrameWidth = 0;
    int32_t RepeatButtonX = 0;
    int32_t ShuffleButtonX = 0;
    int32_t ToggleButtonTop = 0;
    int32_t CoverX = 0; // pixels: the large cover and its reflection below it
    int32_t CoverY = 0;
    int32_t ReflectionY = 0;
    int32_t LaidOutRotation = -1; // the orientation code the layout was made for; -1 before the first
};

extern ScreenLayoutRecord ScreenLayout;

} // namespace zeplo
