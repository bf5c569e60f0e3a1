#include "ui/LayoutScreen.h"

#include "gfx/DisplayOrientation.h"
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/FileListWorker.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"
#include "ui/UiState.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zeplo {

namespace {

bool IsSideways(int32_t rotation) {
    return rotation == DMDO_90 || rotation == DMDO_270;
}

// Only a quarter turn changes which side is the width: from 90 to 270 degrees, or from 0 to 180,
// the layout keeps its shape. True when it changed.
bool QuarterTurned(ScreenLayoutRecord& layout) {
    if (layout.LaidOutRotation < 0) {
        // The start-up size already accounts for the orientation the program started in.
        layout.LaidOutRotation = ScreenMetrics.StartRotation;
    }
    return IsSideways(ScreenMetrics.Rotation) != IsSideways(layout.LaidOutRotation);
}

// The screen as the user now holds it: its width and height, in pixels and in layout units.
void FollowRotation(ScreenLayoutRecord& layout, bool quarterTurn) {
    if (quarterTurn) {
        std::swap(ScreenMetrics.LayoutWidth, ScreenMetrics.LayoutHeight);
        std::swap(ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight);
    }
    layout.LaidOutRotation = ScreenMetrics.Rotation;
}

// Everything drawn to the screen's width or height, again for the turned screen: the lists, the
// track list and the now-playing texts. The offsets stay where the new limits allow.
void RelayOutPictures() {
    RelayOutListPictures();
    UiState.ScrollOffset = std::clamp(UiState.ScrollOffset, std::min(ListScrollLimit, 0), 0);
    if (AlbumTrackCount() > 0) {
        BuildAlbumTrackList(CurrentEntry(), false);
    }
    if (TitleImage.Height > 0 || ArtistImage.Height > 0 || AlbumImage.Height > 0) {
        RenderTrackTitles(true);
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
    const bool quarterTurn = QuarterTurned(l);
    // The worker draws file rows to the screen's width: it is kept out until the pictures are redone.
    std::optional<FileListWorker::Hold> hold;
    if (quarterTurn && ListWorker != nullptr) {
        hold.emplace(*ListWorker);
    }
    FollowRotation(l, quarterTurn);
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
    if (quarterTurn) {
        RelayOutPictures();
        PlaceTimeTexts();
        hold.reset();
        if (ListWorker != nullptr && FileCount() != 0) {
            ListWorker->RequestPass();
        }
    }
}

} // namespace zeplo
