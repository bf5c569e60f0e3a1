/*
 * Draws the now-playing screen, shifted sideways by x0 pixels. DrawNowPlayingLayer draws the
 * middle first, which is either the track list or the cover with its info overlay, and then the
 * bars with the titles, the transport buttons and the volume bar over it. What appears, and how
 * strongly, is read from UiState, the settings and the playback state at each draw; the volume
 * knob's place is written back to UiState. DrawPicture and NoteBox are given pixels, DrawDoubled
 * and NoteControl layout units, so x0 is divided by the scale for the latter two.
 */
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/NowPlayingStream.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {
namespace {

constexpr uint8_t kOverlayDarkening = 14;
constexpr uint8_t kEmptyBarOpacity = 20;
constexpr int32_t kUpButtonWidth = 37; // the back button; the list button follows it
constexpr int32_t kListButtonWidth = 33;

int32_t TopBarHeight() {
    return Skin.NowPlayingTopBar.Height;
}

// Screen row of the list picture's top, in pixels: the scroll offset is in layout units, the bar's
// height in pixels already. At scale 2, offset -10 and a bar of 40 this gives (-10 + 32) * 2 + 40
// = 84. ToggleTrackList turns its card to the same sum, so change both together or the list jumps
// when the turn ends.
int32_t TrackListY() {
    return (TrackListScrollOffset + 32) * ScreenMetrics.Scale + TopBarHeight();
}

void DrawTrackList(int32_t x0) {
    const int32_t s = ScreenMetrics.Scale;
    const int32_t listY = TrackListY();
    TrackListImage.BlitToDisplay(MainDisplay, x0, listY, 0, 0, 0, 0, BlitMode::Copy, OpaqueWeight,
                                 ScreenMetrics.Rotation);
    NoteListBoxes(TrackListImage, x0, listY);
    if (UiState.TrackRowPressed) {
        const RowHighlight& h = UiState.TrackRowHighlight;
        FillWith(BlueBrush, h.Left + x0, h.Top, h.Right + x0, h.Bottom, OpaqueWeight);
        // The row's own background is keyed out, so its text stands on the blue.
        const int32_t rowHeight = LayoutMetrics.TrackRowHeight;
        // The source row is the highlight's distance from the list's top, so the text lands
        // exactly where the full list already drew it: with listY 84 and h.Top 172, the row is
        // taken from row 88 of the picture.
        TrackListImage.BlitToDisplay(MainDisplay, x0, h.Top, ScreenMetrics.ScreenWidth, rowHeight, 0,
                                     h.Top - listY, BlitMode::BlendColorKey, OpaqueWeight,
                                     ScreenMetrics.Rotation);
    }
    // No mark without a current track in this list, nor while a station is current, since a
    // station is no row of the album.
    if (AlbumTrackIndex >= 0 && !StreamIsCurrent()) {
        const Surface& mark = SkinPictureToDraw(Paused != 0 ? Skin.PausedMark : Skin.PlayingMark);
        // The sum is TrackListY() plus the rows above plus 5 layout units (37 - 32), which sets
        // the mark a little below its row's top. TrackRowHeight is in pixels and is not scaled
        // again.
        const int32_t y = LayoutMetrics.TrackRowHeight * AlbumTrackIndex + s * TrackListScrollOffset +
                          TopBarHeight() + 37 * s;
        DrawPicture(mark, x0 + TrackMarkX(), y, BlitMode::Copy, OpaqueWeight);
        NoteBox("playing-mark", x0 + TrackMarkX(), y, mark.Width, mark.Height, BoxKind::Control);
    }
}

void DrawInfoOverlay(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const int32_t s = ScreenMetrics.Scale;
    const int32_t t = TopBarHeight();
    const uint8_t o = UiState.InfoOverlayOpacity;
    if (o > 0) {
        // The band begins where the top bar ends and is as high as the bar. Its darkening follows
        // the fade only up to the cap: opacity 8 darkens by 8, opacity 30 by 14.
        FillWith(BlackBrush, x0, t + 16 * s, ScreenMetrics.ScreenWidth, 2 * t + 16 * s,
                 std::min(o, kOverlayDarkening));
        // The picture holds two frames side by side: the left one for off, the one starting at
        // RepeatFrameWidth for on. Shuffle is cut the same way.
        DrawPart(Skin.Repeat, x0 + l.RepeatButtonX, l.ToggleButtonTop, l.RepeatFrameWidth, Skin.Repeat.Height,
                 Settings.RepeatAlbum != 0 ? l.RepeatFrameWidth : 0, 0, BlitMode::BlendColorKey, o);
        DrawPart(Skin.Shuffle, x0 + l.ShuffleButtonX, l.ToggleButtonTop, l.ShuffleFrameWidth,
                 Skin.Shuffle.Height, Settings.PlayShuffle != 0 ? l.ShuffleFrameWidth : 0, 0,
                 BlitMode::BlendColorKey, o);
        NoteBox("repeat", x0 + l.RepeatButtonX, l.ToggleButtonTop, l.RepeatFrameWidth, Skin.Repeat.Height,
                BoxKind::Control);
        NoteBox("shuffle", x0 + l.ShuffleButtonX, l.ToggleButtonTop, l.ShuffleFrameWidth, Skin.Shuffle.Height,
                BoxKind::Control);
        if (StreamIsCurrent()) {
            // A station has neither a length nor a place in a list: the live mark stands for both.
            DrawText(LiveImage, x0 + LiveX, LiveY, o, "live");
        } else {
            const int32_t barX = x0 / s + l.ProgressBarX;
            const Surface& off = Skin.ProgressBarOff;
            DrawDoubled(off, barX, l.ProgressBarY, off.Width, off.Height, 0, 0, BlitMode::BlendColorKey,
                        std::min(o, kEmptyBarOpacity));
            NoteControl("progress-bar", barX, l.ProgressBarY, off.Width, off.Height);
            const Surface& on = Skin.ProgressBarOn;
            // A length of 0 would divide by zero below, so only the empty bar is drawn until both
            // values are above 0.
            if (DurationSeconds > 0 && PositionSeconds > 0) {
                // A position past the reported length shows a full bar, not more.
                const int64_t done = std::min<int64_t>(PositionSeconds, DurationSeconds);
                // Multiplied in 64 bits before dividing, which keeps the fraction and cannot
                // overflow: 90 of 240 seconds on a bar 200 wide gives 90 * 200 / 240 = 75 columns.
                const auto columns = static_cast<int32_t>(done * on.Width / DurationSeconds);
                DrawDoubled(on, barX, l.ProgressBarY, columns, on.Height, 0, 0, BlitMode::BlendColorKey, o);
            }
            DrawText(TrackCountImage, x0 + TrackCountX, TrackCountY, o, "track-count");
            UpdateTimeTexts(); // rendered only here, when they are seen
            DrawText(ElapsedImage, x0 + ElapsedX, TimeTextY, o, "elapsed");
            DrawText(RemainingImage, x0 + RemainingX, TimeTextY, o, "remaining");
        }
    }
}

void DrawCover(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    DrawPicture(CoverFound ? CoverImage : Skin.DefaultCover, x0 + l.CoverX, l.CoverY, BlitMode::Copy,
                OpaqueWeight);
    DrawPicture(ReflectionImage, x0 + l.CoverX, l.ReflectionY, BlitMode::Copy, OpaqueWeight);
    // The opacity is tested too, so an overlay no longer marked as shown stays visible until it
    // has faded to 0.
    if (UiState.InfoOverlayShown || UiState.InfoOverlayOpacity > 0) {
        DrawInfoOverlay(x0);
    }
}

void DrawTitles(int32_t x0) {
    const Surface* texts[] = {&ArtistImage, &TitleImage, &AlbumImage};
    int32_t total = 0;
    for (const Surface* text : texts) {
        total += text->Height;
    }
    // Centres the three texts as one block in the top bar; a block taller than the bar starts at
    // its top instead of above it. With a bar of 88 and texts of 64 in all, the first starts 12
    // pixels down, plus the 17 layout units.
    int32_t y = std::max(0, (TopBarHeight() - total) / 2) + 17 * ScreenMetrics.Scale;
    for (const Surface* text : texts) {
        DrawText(*text, x0 + (ScreenMetrics.ScreenWidth - text->Width) / 2, y, OpaqueWeight, "title");
        y += text->Height;
    }
}

void DrawTransport(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    // A stream that is stopped shows play, as a paused track does.
    const bool paused = StreamIsCurrent() ? !StreamIsRunning() : Paused != 0;
    const Surface& play = paused ? Skin.Play : Skin.Pause;
    struct Button {
        const Surface& Picture;
        int32_t X;
        bool Held;
    };
    const Button buttons[] = {
        {Skin.Forward, l.ForwardButtonX, UiState.NextPressed},
        {Skin.Backward, l.BackwardButtonX, UiState.PreviousPressed},
        {play, l.PlayButtonX, UiState.PlayPressed},
    };
    // Each button on the skin's backing, so that it reads on a white cover as on a black one.
    const Surface& backing = SkinPictureToDraw(Skin.TransportBacking);
    for (const Button& b : buttons) {
        DrawPicture(backing, x0 + b.X + (b.Picture.Width - backing.Width) / 2,
                    l.TransportTop + (b.Picture.Height - backing.Height) / 2, BlitMode::Copy, OpaqueWeight);
        DrawPicture(b.Picture, x0 + b.X, l.TransportTop, BlitMode::Copy, OpaqueWeight);
        NoteBox("transport", x0 + b.X, l.TransportTop, b.Picture.Width, b.Picture.Height, BoxKind::Control);
    }
    // A second pass, after all the buttons, so that no neighbour's backing or picture can cover
    // the mark of a held one.
    const Surface& pressed = Skin.Pressed;
    for (const Button& b : buttons) {
        if (b.Held) {
            DrawPicture(pressed, x0 + b.X + (b.Picture.Width - pressed.Width) / 2,
                        l.TransportTop + (b.Picture.Height - pressed.Height) / 2, BlitMode::Copy,
                        OpaqueWeight);
        }
    }
}

void DrawVolumeBar(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const int32_t layoutX0 = x0 / ScreenMetrics.Scale;
    const Surface& off = Skin.VolumeBarOff;
    const Surface& on = Skin.VolumeBarOn;
    const Surface& knob = Skin.VolumeKnob;
    DrawDoubled(off, layoutX0 + l.VolumeBarX, l.VolumeBarY, off.Width, off.Height, 0, 0,
                BlitMode::BlendColorKey, kEmptyBarOpacity);
    NoteControl("volume-bar", layoutX0 + l.VolumeBarX, l.VolumeBarY, off.Width, off.Height);
    // Capped at 255 so that the fill never exceeds the picture: volume 128 on a bar 100 wide fills
    // 128 * 100 / 255 = 50 columns, and 300 counts as 255.
    const int64_t volume = std::min<uint32_t>(Settings.MusicVolume, 255);
    const auto fill = static_cast<int32_t>(volume * on.Width / 255);
    DrawDoubled(on, layoutX0 + l.VolumeBarX, l.VolumeBarY, fill, on.Height, 0, 0, BlitMode::BlendColorKey,
                InfoOverlayFullOpacity);
    // Kept in layout units and without x0, so it is the knob's place on the unshifted screen. The
    // knob's middle sits on the end of the fill: fill 50 and a knob 10 wide put its left edge at
    // 45 from the bar's left.
    UiState.VolumeKnobX = l.VolumeBarX + fill - knob.Width / 2;
    DrawDoubled(knob, layoutX0 + UiState.VolumeKnobX, l.VolumeKnobY, knob.Width, knob.Height, 0, 0,
                BlitMode::BlendColorKey, OpaqueWeight);
    NoteControl("volume-knob", layoutX0 + UiState.VolumeKnobX, l.VolumeKnobY, knob.Width, knob.Height);
}

} // namespace

void DrawNowPlayingMiddle(int32_t x0) {
    if (UiState.TrackListShown) {
        DrawTrackList(x0);
    } else {
        DrawCover(x0);
    }
}

void DrawNowPlayingBars(int32_t x0) {
    const ScreenLayoutRecord& l = ScreenLayout;
    const int32_t s = ScreenMetrics.Scale;
    const Surface& top = Skin.NowPlayingTopBar;
    // Opaque, or as translucent as the skin's picture makes it: titles scroll under no text.
    DrawPicture(top, x0, 16 * s, BlitMode::BlendOpacity, OpaqueWeight);
    NoteBox("top-bar", x0, 16 * s, ScreenMetrics.ScreenWidth, top.Height, BoxKind::Bar);
    DrawTitles(x0);
    const Surface& up = Skin.UpButtons;
    DrawDoubled(up, x0 / s, 21, kUpButtonWidth, up.Height, 0, 0, BlitMode::BlendColorKey, OpaqueWeight);
    NoteControl("back-button", x0 / s, 21, kUpButtonWidth, up.Height);
    // The same corner holds the way to the other side: the cover's thumbnail while the list is
    // shown, the list button while the cover is.
    if (UiState.TrackListShown) {
        const Surface& thumb = CoverFound ? ThumbImage : Skin.DefaultThumb;
        DrawPicture(thumb, x0 + ScreenMetrics.ScreenWidth - 36 * s, 21 * s, BlitMode::Copy, OpaqueWeight);
        NoteBox("thumbnail", x0 + ScreenMetrics.ScreenWidth - 36 * s, 21 * s, thumb.Width, thumb.Height,
                BoxKind::Control);
    } else {
        // The list button is cut from the same picture as the back button, starting at the column
        // where that one ends.
        DrawDoubled(up, x0 / s + ScreenMetrics.LayoutWidth - 36, 21, kListButtonWidth, up.Height,
                    kUpButtonWidth, 0, BlitMode::BlendColorKey, OpaqueWeight);
        NoteControl("list-button", x0 / s + ScreenMetrics.LayoutWidth - 36, 21, kListButtonWidth, up.Height);
    }
    const Surface& bottom = Skin.NowPlayingBottomBar;
    // BottomBarTop is in layout units and is scaled here, unlike TransportTop, which is used as
    // pixels.
    DrawPart(bottom, x0, l.BottomBarTop * s, ScreenMetrics.ScreenWidth, bottom.Height, 0, 0,
             BlitMode::BlendOpacity, 15);
    NoteBox("bottom-bar", x0, l.BottomBarTop * s, ScreenMetrics.ScreenWidth, bottom.Height, BoxKind::Bar);
    DrawTransport(x0);
    DrawVolumeBar(x0);
}

void DrawNowPlayingLayer(int32_t x0) {
    // Shifted a full width or more to the left, nothing would be visible; no boxes are noted then
    // and VolumeKnobX keeps its last value.
    if (x0 <= -ScreenMetrics.ScreenWidth) {
        return;
    }
    // The middle has to come first: a scrolled track list then passes under the bars instead of
    // over them.
    DrawNowPlayingMiddle(x0);
    DrawNowPlayingBars(x0);
    DrawMissingSkinNotice();
}

} // namespace zeplo
