#include "library/NowPlayingTexts.h"

#include "gfx/TextRendering.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"

#include <string>

namespace zeplo {

Surface TitleImage;
Surface ArtistImage;
Surface AlbumImage;
Surface ElapsedImage;
Surface RemainingImage;
Surface TrackCountImage;
int32_t ElapsedX = 0;
int32_t RemainingX = 0;
int32_t TimeTextY = 0;
int32_t TrackCountX = 0;
int32_t TrackCountY = 0;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

void RenderLine(Surface& image, const std::u16string& text) {
    image.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 400, kWhite, text, 0, 0, 0, kBlack);
}

// A title line, wrapped and centred in the screen less 70 pixels; empty text, empty picture.
void RenderWrapped(Surface& image, const std::u16string& text) {
    if (text.empty()) {
        image.Clear(false);
        return;
    }
    image.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 400, kWhite, text, DT_CENTER | DT_WORDBREAK,
                     1, -70, kBlack);
}

} // namespace

void RenderTrackTitles(bool read) {
    if (!read) {
        TitleImage.Clear(false);
        AlbumImage.Clear(false);
        ArtistImage.Clear(false);
        return;
    }
    RenderWrapped(TitleImage, TitleText);
    RenderWrapped(AlbumImage, AlbumText);
    RenderWrapped(ArtistImage, ArtistText);
}

void RenderTimeTexts() {
    FormatTime(PositionSeconds);
    RenderLine(ElapsedImage, TimeText);
    // Less 0.9 and truncated: the integer difference whenever it is 0 or negative.
    FormatTime(static_cast<int32_t>(static_cast<double>(PositionSeconds - DurationSeconds) - 0.9));
    RenderLine(RemainingImage, TimeText);
}

void PlaceTimeTexts() {
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t barHeight = Skin.NowPlayingTopBar.Height;
    ElapsedX = (ScreenLayout.ProgressBarX - 5) * scale - ElapsedImage.Width;
    RemainingX = (ScreenLayout.ProgressBarX + Skin.ProgressBarOn.Width + 3) * scale;
    TimeTextY = 16 * scale + barHeight + (barHeight - ElapsedImage.Height) / 2;
}

void RenderTrackCount() {
    const std::string text = std::to_string(AlbumTrackIndex + 1) + " of " + std::to_string(AlbumTrackCount());
    RenderLine(TrackCountImage, std::u16string(text.begin(), text.end()));
    TrackCountX = (ScreenMetrics.ScreenWidth - TrackCountImage.Width) / 2;
    TrackCountY = 15 * ScreenMetrics.Scale + 2 * Skin.NowPlayingTopBar.Height - TrackCountImage.Height;
}

} // namespace zeplo
