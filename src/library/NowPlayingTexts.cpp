#include "library/NowPlayingTexts.h"

#include "gfx/TextRendering.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "shell/AppState.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"

#include <optional>
#include <string>

namespace zeplo {

Surface TitleImage;
Surface ArtistImage;
Surface AlbumImage;
Surface ElapsedImage;
Surface RemainingImage;
Surface TrackCountImage;
Surface LiveImage;
int32_t ElapsedX = 0;
int32_t RemainingX = 0;
int32_t TimeTextY = 0;
int32_t TrackCountX = 0;
int32_t TrackCountY = 0;
int32_t LiveX = 0;
int32_t LiveY = 0;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// The seconds the time pictures were rendered for.
struct TimesShown {
    int32_t Position = 0;
    int32_t Duration = 0;
    bool operator==(const TimesShown&) const = default;
};
std::optional<TimesShown> RenderedTimes;

void RenderLine(Surface& image, const std::u16string& text) {
    image.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 400, kWhite, text, 0, 0, 0, kBlack);
}

// The top bar holds three lines of the small font. The titles stand between the back and list
// buttons, each 37 layout units wide, with a unit to spare on either side.
constexpr int32_t kTitleLines = 3;
constexpr int32_t kTitleMargin = 38;

// A title, wrapped and centred between the buttons in at most lines lines, cut with an ellipsis;
// empty text, empty picture.
void RenderWrapped(Surface& image, const std::u16string& text, int32_t lines) {
    if (text.empty()) {
        image.Clear(false);
        return;
    }
    image.RenderTextInBox(LayoutMetrics.SmallFontHeight, 400, kWhite, text,
                          DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS,
                          ScreenMetrics.ScreenWidth - 2 * kTitleMargin * ScreenMetrics.Scale, lines, kBlack);
}

} // namespace

void RenderTrackTitles(bool read) {
    if (!read) {
        TitleImage.Clear(false);
        AlbumImage.Clear(false);
        ArtistImage.Clear(false);
        return;
    }
    // Artist and album a line each; the title the lines they leave.
    RenderWrapped(AlbumImage, AlbumText, 1);
    RenderWrapped(ArtistImage, ArtistText, 1);
    const int32_t others = (AlbumImage.Height > 0 ? 1 : 0) + (ArtistImage.Height > 0 ? 1 : 0);
    RenderWrapped(TitleImage, TitleText, kTitleLines - others);
}

void RenderTimeTexts() {
    RenderedTimes = TimesShown{PositionSeconds, DurationSeconds};
    FormatTime(PositionSeconds);
    RenderLine(ElapsedImage, TimeText);
    // Less 0.9 and truncated: the integer difference whenever it is 0 or negative.
    FormatTime(static_cast<int32_t>(static_cast<double>(PositionSeconds - DurationSeconds) - 0.9));
    RenderLine(RemainingImage, TimeText);
}

void UpdateTimeTexts() {
    if (RenderedTimes != TimesShown{PositionSeconds, DurationSeconds}) {
        RenderTimeTexts();
    }
}

namespace {

// The row of the times: centred in the bar below the top bar.
int32_t TimeRowY(int32_t height) {
    const int32_t barHeight = Skin.NowPlayingTopBar.Height;
    return 16 * ScreenMetrics.Scale + barHeight + (barHeight - height) / 2;
}

} // namespace

void PlaceTimeTexts() {
    const int32_t scale = ScreenMetrics.Scale;
    ElapsedX = (ScreenLayout.ProgressBarX - 5) * scale - ElapsedImage.Width;
    RemainingX = (ScreenLayout.ProgressBarX + Skin.ProgressBarOn.Width + 3) * scale;
    TimeTextY = TimeRowY(ElapsedImage.Height);
}

void RenderLiveMark(const std::u16string& text) {
    LiveImage.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 700, kWhite, text, 0, 0, 0, kBlack);
    LiveX = (ScreenMetrics.ScreenWidth - LiveImage.Width) / 2;
    LiveY = TimeRowY(LiveImage.Height);
}

void RenderTrackCount() {
    const std::string text = std::to_string(AlbumTrackIndex + 1) + " of " + std::to_string(AlbumTrackCount());
    RenderLine(TrackCountImage, std::u16string(text.begin(), text.end()));
    TrackCountX = (ScreenMetrics.ScreenWidth - TrackCountImage.Width) / 2;
    TrackCountY = 15 * ScreenMetrics.Scale + 2 * Skin.NowPlayingTopBar.Height - TrackCountImage.Height;
}

} // namespace zeplo
