/*
 * Saves the back buffer as a picture and the interface state as text for a script that drives the
 * player. An immediate request composes the screen again while the drawing steps note their boxes,
 * then writes both files. A request for a card turn is only remembered, and the turn's own call at
 * its middle frame writes them. Both paths end in the same writer, which does nothing without a
 * folder or a display. The remembered request is a single slot, so a later one replaces an earlier
 * one not yet served.
 */
#include "ui/ScreenCapture.h"

#include "gfx/Display.h"
#include "gfx/ImageLoader.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/ListPictures.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "ui/FramePacing.h"
#include "ui/KineticScroll.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace zeplo {
namespace {

// The environment is read once, at the first call, and the answer is kept for the life of the
// process. An unset variable and an empty one both give an empty string, which callers take as
// capturing switched off.
const std::string& CaptureFolder() {
    static const std::string folder = [] {
        const char* value = std::getenv("ZEPLO_CAPTURE_DIR");
        return std::string(value != nullptr ? value : "");
    }();
    return folder;
}

// Whether the worker has drawn the rows of the list on screen.
bool VisibleRowsDrawn() {
    // The now-playing view has no list to wait for, so it counts as drawn.
    if (CurrentView == ViewMode::NowPlaying) {
        return true;
    }
    ListPicture& list = CurrentView == ViewMode::FileList ? FileListImage : FolderListImage;
    // The picture row at the screen's top edge, the negative of ListPictureY(). With a layout
    // height of 480, a scroll offset of -100 and a scale of 2 it is (480 + 100) * 2 = 1160.
    const int32_t top = (ScreenMetrics.LayoutHeight - UiState.ScrollOffset) * ScreenMetrics.Scale;
    // Only the rows at the screen's top and bottom edges are asked about, not those between them.
    return list.RowsDrawnAt(top) && list.RowsDrawnAt(top + ScreenMetrics.ScreenHeight - 1);
}

// The boxes as "name kind x y width height" items, kind t (text), c (control) or b (bar),
// separated by ";".
std::string BoxesText(const std::vector<DrawnBox>& boxes) {
    // Two boxes come out as "clock t 200 2 80 24;status-line b 0 0 480 32"; no boxes give an empty
    // string. Names are not escaped, so a box name must hold no space or semicolon.
    std::string text;
    for (const DrawnBox& b : boxes) {
        const char kind = b.Kind == BoxKind::Text ? 't' : b.Kind == BoxKind::Control ? 'c' : 'b';
        text += std::string(text.empty() ? "" : ";") + b.Name + ' ' + kind + ' ' + std::to_string(b.X) + ' ' +
                std::to_string(b.Y) + ' ' + std::to_string(b.Width) + ' ' + std::to_string(b.Height);
    }
    return text;
}

// The stream is closed when this returns, so the caller renames a finished file.
bool WriteState(const std::string& path, const std::vector<DrawnBox>& boxes) {
    std::ofstream out(path, std::ios::trunc);
    // The opacities are uint8_t and would be written as characters without the cast to int. Flags
    // come out as 0 or 1.
    out << "view=" << static_cast<int>(CurrentView) << '\n'
        << "scroll=" << UiState.ScrollOffset << '\n'
        << "scroll_limit=" << ListScrollLimit << '\n'
        << "track_scroll=" << TrackListScrollOffset << '\n'
        << "track_list_shown=" << UiState.TrackListShown << '\n'
        << "info_overlay_shown=" << UiState.InfoOverlayShown << '\n'
        << "info_overlay_opacity=" << static_cast<int>(UiState.InfoOverlayOpacity) << '\n'
        << "toolbar_opacity=" << static_cast<int>(UiState.ToolbarOpacity) << '\n'
        << "list_rows_drawn=" << VisibleRowsDrawn() << '\n'
        << "dragging=" << UiState.Dragging << '\n'
        << "moving=" << ListInMotion() << '\n'
        << "frames=" << FrameCounters().Frames << '\n'
        << "frame_us=" << FrameCounters().Microseconds << '\n'
        << "swipe=" << static_cast<int32_t>(UiState.SwipeDistance) << '\n'
        << "quit_question=" << static_cast<int>(UiState.QuitQuestion) << '\n'
        << "volume=" << Settings.MusicVolume << '\n'
        << "track_loaded=" << TrackLoaded << '\n'
        << "paused=" << Paused << '\n'
        << "album_track=" << AlbumTrackIndex << '\n'
        << "album_tracks=" << AlbumTrackCount() << '\n'
        << "folders=" << FolderCount() << '\n'
        << "files=" << FileCount() << '\n'
        << "current=" << NativePath(CurrentEntry()) << '\n'
        << "stream=" << (StreamIsCurrent() ? NativePath(CurrentStream.Url) : std::string()) << '\n'
        << "stream_phase=" << static_cast<int>(CurrentStream.Phase) << '\n'
        << "shown_title=" << NativePath(TitleText) << '\n'
        << "shown_artist=" << NativePath(ArtistText) << '\n'
        << "browse=" << NativePath(BrowseFolder) << '\n'
        << "boxes=" << BoxesText(boxes) << '\n';
    // Where things are, so that a script can aim at them whatever the screen size.
    const ScreenLayoutRecord& l = ScreenLayout;
    // Units are mixed here: the screen sizes and skin picture sizes are pixels, while the layout
    // sizes are layout units that a script multiplies by scale.
    const std::pair<const char*, int32_t> layout[] = {
        {"scale", ScreenMetrics.Scale},
        {"screen_width", ScreenMetrics.ScreenWidth},
        {"screen_height", ScreenMetrics.ScreenHeight},
        {"rotation", ScreenMetrics.Rotation},
        {"layout_width", ScreenMetrics.LayoutWidth},
        {"layout_height", ScreenMetrics.LayoutHeight},
        {"album_row_height", LayoutMetrics.AlbumRowHeight},
        {"track_row_height", LayoutMetrics.TrackRowHeight},
        {"toolbar_button_top", l.ToolbarButtonTop},
        {"button_width", l.ButtonWidth},
        {"button_height", l.ButtonHeight},
        {"left_button_x", l.LeftButtonX},
        {"centre_button_x", l.CentreButtonX},
        {"right_button_x", l.RightButtonX},
        {"ok_button_x", l.OkButtonX},
        {"cancel_button_x", l.CancelButtonX},
        {"bottom_bar_top", l.BottomBarTop},
        {"volume_bar_x", l.VolumeBarX},
        {"volume_bar_width", Skin.VolumeBarOn.Width},
        {"volume_knob_x", UiState.VolumeKnobX},
        {"volume_knob_y", l.VolumeKnobY},
        {"volume_knob_width", Skin.VolumeKnob.Width},
        {"volume_knob_height", Skin.VolumeKnob.Height},
        {"cover_y", l.CoverY},
        {"play_button_x", l.PlayButtonX}, // pixels, as the transport's top and the button's size
        {"transport_top", l.TransportTop},
        {"play_button_width", Skin.Play.Width},
        {"play_button_height", Skin.Play.Height},
        {"half_width", l.HalfWidth},
        {"version_x", static_cast<int32_t>(UiState.VersionTextX)},
    };
    for (const auto& [name, value] : layout) {
        out << name << '=' << value << '\n';
    }
    // A stream stays failed after a write fails, so this one test covers the lines above.
    return static_cast<bool>(out);
}

// Serial of the request waiting for a card turn; it has meaning only while
// TransitionCapturePending is true.
uint64_t PendingTransitionSerial = 0;
bool TransitionCapturePending = false;

// Saves whatever the back buffer holds at this moment, so the caller must have the wanted frame in
// it. Serial 7 gives screen-7.png and state-7.txt.
void CaptureNow(uint64_t serial, const std::vector<DrawnBox>& boxes) {
    const std::string& folder = CaptureFolder();
    if (folder.empty() || MainDisplay == nullptr) {
        return;
    }
    const std::string base = folder + "/";
    const std::string n = std::to_string(serial);
    const std::string png = base + "screen-" + n + ".png";
    const std::string state = base + "state-" + n + ".txt";
    // The rename happens only after a successful save, so a failed one leaves no file under the
    // final name. The state is still written when the picture fails.
    if (SaveBackBufferPng(*MainDisplay, WidePath(png + ".part"))) {
        std::rename((png + ".part").c_str(), png.c_str());
    }
    // The state file gets its final name after the picture has, so a script that waits for
    // state-N.txt finds a successfully saved screen-N.png already there.
    if (WriteState(state + ".part", boxes)) {
        std::rename((state + ".part").c_str(), state.c_str());
    }
}

} // namespace

void CaptureScreen(uint64_t serial, int64_t when) {
    // Only 1 defers the capture; any other value captures at once.
    if (when == 1) {
        PendingTransitionSerial = serial;
        TransitionCapturePending = !CaptureFolder().empty();
    } else if (!CaptureFolder().empty()) {
        // The screen as the state now is: the back buffer may still hold a transition's last frame.
        std::vector<DrawnBox> boxes;
        // The sink points at the local vector, so it must be set back to null before that vector
        // goes out of scope; otherwise later frames would append to a dead object.
        NoteDrawnBoxes(&boxes);
        ComposeScreen();
        NoteDrawnBoxes(nullptr);
        CaptureNow(serial, boxes);
    }
}

void CaptureTransitionMiddle() {
    if (TransitionCapturePending) {
        // Cleared first, so one request gives one capture and later card turns write nothing.
        TransitionCapturePending = false;
        // No boxes are collected during a card turn, so the state's boxes line is empty.
        CaptureNow(PendingTransitionSerial, {});
    }
}

} // namespace zeplo
