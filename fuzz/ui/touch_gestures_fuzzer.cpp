/*
 * Drives TouchGestures with a scripted finger over a small made-up player state. The first three
 * bytes set the global screen metrics, skin sizes, lists and scroll limits; each following
 * six-byte record is one action. QuietActions receives what the gestures ask for and aborts on a
 * row or volume out of range. After the last record the finger is lifted and the kinetic motion is
 * stepped until it should have stopped.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/KineticScroll.h"
#include "ui/TouchGestures.h"
#include "ui/UiState.h"

namespace {

using namespace zeplo;

// Actions that change nothing, with a clock the input advances.
class QuietActions final : public TouchActions {
public:
    uint32_t Clock = 0;
    uint32_t Now() override { return Clock; }
    void UserActivity() override {}
    void OpenFileRow(int32_t row) override { Check(row, FileCount()); }
    // The count is taken at the time of the call, so an empty list makes any row abort. The second
    // argument is not checked.
    void OpenAlbumRow(int32_t row, int32_t) override { Check(row, FolderCount()); }
    void ToolbarBack() override {}
    void ToolbarNowPlaying() override {}
    void ToolbarQuit() override {}
    void QuitQuestionOk() override {}
    void QuitQuestionCancel() override {}
    void NowPlayingBack() override {}
    void ToggleTrackList() override {}
    void TogglePause() override {}
    void NextTrack() override {}
    void PreviousTrack() override {}
    void NextAlbum() override {}
    void PreviousAlbum() override {}
    void SelectAlbumTrack(int32_t row) override { Check(row, AlbumTrackCount()); }
    void SetMusicVolume(uint32_t volume) override {
        if (volume > 255) {
            abort();
        }
    }
    void ToggleRepeatAlbum() override {}
    void ToggleShuffle() override {}

private:
    static void Check(int32_t row, int32_t count) {
        if (row < 0 || row >= count) {
            abort(); // a tap names only rows that are there
        }
    }
};

void SetSize(Surface& surface, int32_t width, int32_t height) {
    surface.Width = width;
    surface.Height = height;
}

// Signed 16-bit values reach from -32768 to 32767, far outside the screen on both sides. The copy
// avoids a misaligned read, since records start at any offset.
int32_t Coordinate(const uint8_t* at) {
    int16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// Any sequence of presses, moves, releases and frames on any screen, at any coordinates: the
// gestures name only rows that exist, keep the volume in range, and once the finger is lifted the
// motion comes to rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const int32_t scale = (data[0] & 1) + 1;
    // These records are globals that outlive a run, so each is cleared before its fields are set;
    // otherwise a result would depend on the inputs before it.
    ScreenMetrics = ScreenMetricsRecord{};
    ScreenMetrics.Scale = static_cast<uint8_t>(scale);
    ScreenMetrics.ScreenWidth = 240 * scale;
    ScreenMetrics.ScreenHeight = 320 * scale;
    ScreenMetrics.FrameHeight = 320 * scale;
    ScreenMetrics.LayoutWidth = 240;
    ScreenMetrics.LayoutHeight = 320;
    LayoutMetrics = LayoutMetricsRecord{};
    LayoutMetrics.TrackRowHeight = static_cast<uint8_t>(28 * scale);
    LayoutMetrics.AlbumRowHeight = static_cast<uint8_t>(28 * scale);
    const int32_t picture = data[1] & 63; // 0: a skin without pictures
    SetSize(Skin.Play, picture, picture);
    SetSize(Skin.Forward, picture, picture);
    SetSize(Skin.Backward, picture, picture);
    SetSize(Skin.VolumeBarOn, picture * 2, 6);
    // Integer division leaves no knob for pictures under 4: a size of 3 gives a bar 6 wide and a
    // knob of 0 by 0.
    SetSize(Skin.VolumeKnob, picture / 4, picture / 4);
    SetSize(Skin.NowPlayingTopBar, 480, picture);
    ScreenLayout = ScreenLayoutRecord{};
    ScreenLayout.ButtonWidth = 30;
    ScreenLayout.ButtonHeight = 40;
    ScreenLayout.BottomBarTop = 270;
    ScreenLayout.ToolbarButtonTop = 276;
    ScreenLayout.LeftButtonX = 10;
    ScreenLayout.CentreButtonX = 105;
    ScreenLayout.RightButtonX = 200;
    ScreenLayout.TransportTop = 270 * scale;
    ScreenLayout.VolumeBarX = 50;
    ScreenLayout.VolumeKnobY = 305;
    ScreenLayout.RepeatFrameWidth = picture;
    UiState = UiStateRecord{};
    // One byte picks the view and all list lengths. For 100 that is view 1, 33 files, 5 folders
    // and no album tracks; 0 leaves every list empty.
    CurrentView = static_cast<ViewMode>(data[2] % 3);
    FileEntries.assign(data[2] / 3 % 40, u"/m/t.mp3");
    FolderEntries.assign(data[2] / 3 % 7, u"/m");
    // The top two bits give 0, -280, -560 or -840, and the track list gets half of that. The low
    // six bits of the same byte are the picture size.
    ListScrollLimit = -28 * (data[1] >> 6) * 10;
    TrackListScrollOffset = 0;
    TrackListScrollLimit = ListScrollLimit / 2;
    AlbumTracks.assign(data[2] % 20, u"/m/t.mp3");
    TrackLoaded = data[0] >> 7;

    QuietActions actions;
    TouchGestures touch(actions);
    // A record is the action, x and y in two bytes each, and the clock step. A tail shorter than
    // six bytes is ignored.
    for (size_t at = 3; at + 6 <= size; at += 6) {
        const uint8_t op = data[at];
        const int32_t x = Coordinate(data + at + 1);
        const int32_t y = Coordinate(data + at + 3);
        // The clock moves before the action, by 0 to 255, so two events can also share one time.
        actions.Clock += data[at + 5];
        switch (op % 8) {
        case 0:
            touch.OnPress(x, y);
            break;
        case 1:
        case 2:
            touch.OnMove(x, y);
            break;
        case 3:
            touch.OnRelease(x, y);
            break;
        case 4:
            KineticStep();
            break;
        case 5:
            // The view and overlays can change while a press is still held. For example, 69
            // selects this case, view 2 (69 / 8 % 3) and the track list, without the info overlay.
            CurrentView = static_cast<ViewMode>(op / 8 % 3);
            UiState.TrackListShown = (op & 64) != 0;
            UiState.InfoOverlayShown = (op & 128) != 0;
            break;
        case 6:
            ScrollList(op >= 128 ? 34 : -34);
            break;
        default:
            ScrollTrackList(op >= 128 ? 34 : -34);
            break;
        }
    }
    // The records may end with the finger still down, which would leave a drag open and make the
    // check below fail.
    touch.OnRelease(0, 0);
    for (int frame = 0; frame < 400; ++frame) {
        KineticStep();
    }
    // The fling distance is compared with exactly zero, so a motion that only fades towards zero
    // does not pass: within 400 steps it must be ended outright.
    if (UiState.FlingDistance != 0.0 || UiState.Dragging || UiState.VolumeDragging) {
        abort();
    }
    return 0;
}
