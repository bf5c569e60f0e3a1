#include "ui/LayoutScreen.h"

#include "gfx/DisplayOrientation.h"
#include "library/CoverPicture.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"

#include <utility>

namespace zeplo {

namespace {

bool IsSideways(int32_t rotation) {
    return rotation == DMDO_90 || rotation == DMDO_270;
}

// Only a quarter turn changes which side is the width: from 90 to 270 degrees, or from 0 to 180,
// the layout keeps its shape.
void FollowRotation(ScreenLayoutRecord& layout) {
    const int32_t rotation = ScreenMetrics.Rotation;
    if (layout.LaidOutRotation < 0) {
        // The start-up size already accounts for the orientation the program started in.
        layout.LaidOutRotation = ScreenMetrics.StartRotation;
    }
    if (rotation != layout.LaidOutRotation) {
        if (IsSideways(rotation) != IsSideways(layout.LaidOutRotation)) {
            std::swap(ScreenMetrics.LayoutWidth, ScreenMetrics.LayoutHeight);
        }
        layout.LaidOutRotation = rotation;
    }
}

// A label centred in a toolbar button whose left edge is buttonX (layout units); pixels.
void CentreLabel(const ScreenLayoutRecord& layout, int32_t buttonX, const Surface& label, int32_t& x,
                 int32_t& y) {
    const int32_t scale = ScreenMetrics.Scale;
    x = scale * buttonX + (scale * layout.ButtonWidth - label.Width) / 2;
    y = scale * layout.ToolbarButtonTop + (scale * layout.ButtonHeight - label.Height) / 2;
}

} // namespace

void LayoutScreen() {
    ScreenLayoutRecord& l = ScreenLayout;
    FollowRotation(l);
    const int32_t w = ScreenMetrics.LayoutWidth;
    const int32_t h = ScreenMetrics.LayoutHeight;
    const int32_t screenWidth = ScreenMetrics.ScreenWidth;
    const int32_t scale = ScreenMetrics.Scale;
    const SkinPictures& skin = Skin;

    l.HalfWidth = w >> 1;
    l.BottomBarTop = h - 50;
    l.ToolbarButtonTop = h - 44;
    l.BatteryIconX = w - 22;
    l.BatteryFillX = w - 19;
    l.VersionTextY = h - 13;
    l.LeftButtonX = 10;
    l.CentreButtonX = (w - l.ButtonWidth) / 2;
    l.RightButtonX = w - l.ButtonWidth - 10;
    l.OkButtonX = 30;
    l.CancelButtonX = w - l.ButtonWidth - 30;
    CentreLabel(l, l.CentreButtonX, UiStrings.NowPlayingLabelImage, l.NowPlayingLabelX, l.NowPlayingLabelY);
    CentreLabel(l, l.RightButtonX, UiStrings.QuitLabelImage, l.QuitLabelX, l.QuitLabelY);
    CentreLabel(l, l.OkButtonX, UiStrings.OkLabelImage, l.OkLabelX, l.OkLabelY);
    CentreLabel(l, l.CancelButtonX, UiStrings.CancelLabelImage, l.CancelLabelX, l.CancelLabelY);
    l.PlayButtonX = (screenWidth - skin.Play.Width) / 2;
    l.ForwardButtonX = static_cast<int32_t>(screenWidth - 2.5 * skin.Forward.Width);
    l.BackwardButtonX = static_cast<int32_t>(1.5 * skin.Backward.Width);
    l.TransportTop = scale * l.BottomBarTop;
    l.VolumeBarX = (w - skin.VolumeBarOn.Width) / 2;
    l.VolumeBarY = h - 12;
    l.VolumeKnobY = l.VolumeBarY + (skin.VolumeBarOn.Height - skin.VolumeKnob.Height) / 2;
    l.ProgressBarX = (w - skin.ProgressBarOn.Width) / 2;
    const int32_t topBar = skin.NowPlayingTopBar.Height;
    const int32_t topBarUnits = topBar / scale;
    l.ProgressBarY = topBarUnits + 16 + (topBarUnits - skin.ProgressBarOn.Height) / 2;
    l.RepeatFrameWidth = skin.Repeat.Width / 2;
    l.ShuffleFrameWidth = skin.Shuffle.Width / 2;
    l.RepeatButtonX = 0;
    l.ShuffleButtonX = screenWidth - l.ShuffleFrameWidth;
    l.ToggleButtonTop = 16 * scale + topBar + (topBar - skin.Repeat.Height) / 2;

    PlaceCover(CoverFound ? CoverImage : skin.DefaultCover);
}

} // namespace zeplo
