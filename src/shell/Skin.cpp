#include "shell/Skin.h"

#include "gfx/ImageLoader.h"
#include "gfx/TextRendering.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"

#include <algorithm>

namespace zeplo {

SkinPictures Skin;
Brush BlackBrush;
Brush GreyBrush;
Brush BlueBrush;

namespace {

constexpr uint32_t kVersionColor = 0xC8C8C8;

class SkinFolder {
public:
    explicit SkinFolder(const std::u16string& programFolder) : folder_(JoinPath(programFolder, u"gfx")) {}

    void Load(Surface& picture, std::u16string_view name) const { Fit(picture, name, ImageFit::Natural, 0); }
    // The first name on single-resolution screens, the second on double-resolution ones.
    void LoadScaled(Surface& picture, std::u16string_view single, std::u16string_view doubled) const {
        Load(picture, ScreenMetrics.Scale == 2 ? doubled : single);
    }
    void Fit(Surface& picture, std::u16string_view name, ImageFit fit, int32_t box) const {
        LoadImageFile(picture, MainDisplay, JoinPath(folder_, name), fit, box, box);
    }

private:
    std::u16string folder_;
};

// The top bar stretched to the longer screen side, so it covers the width in either orientation;
// without a top bar the bar is empty too.
void StretchBar(Surface& bar, int32_t heightPerScale) {
    const int32_t length = std::max(ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight);
    if (bar.Resize(Skin.TopBar, length, heightPerScale * ScreenMetrics.Scale) == 0) {
        bar.Clear(false);
    }
}

} // namespace

void LoadSkin(const std::u16string& programFolder) {
    if (Settings.DebugOn != 0) {
        Log(u"Start loading gfx");
    }
    const SkinFolder gfx(programFolder);
    SkinPictures& s = Skin;

    gfx.LoadScaled(s.TopBar, u"sttopbar.png", u"stvtopbar.png");
    s.VersionText.RenderText(MainDisplay, LayoutMetrics.SmallFontHeight, 400, kVersionColor, kVersionLine,
                             DT_SINGLELINE, 0, 0, 0);
    StretchBar(s.NowPlayingTopBar, 43);
    StretchBar(s.NowPlayingBottomBar, 50);

    gfx.LoadScaled(s.Play, u"pplay.png", u"pvplay.png");
    gfx.LoadScaled(s.Pause, u"ppause.png", u"pvpause.png");
    gfx.LoadScaled(s.Forward, u"pforward.png", u"pvforward.png");
    gfx.LoadScaled(s.Backward, u"pbackward.png", u"pvbackward.png");
    gfx.LoadScaled(s.Pressed, u"ppressed.png", u"pvpressed.png");
    gfx.LoadScaled(s.Repeat, u"prepeat.png", u"pvrepeat.png");
    gfx.LoadScaled(s.Shuffle, u"pshuffle.png", u"pvshuffle.png");

    gfx.Load(s.UpButtons, u"pubuttons.png");
    gfx.Fit(s.DefaultCover, u"pmusic.png", ImageFit::FitBox, LayoutMetrics.CoverSize);
    gfx.Fit(s.DefaultThumb, u"pmusic.png", ImageFit::FitBox, LayoutMetrics.ThumbSize);
    gfx.Load(s.PlayingMark, u"pplays.png");
    gfx.Load(s.PausedMark, u"ppauses.png");
    gfx.Load(s.VolumeBarOn, u"pbaron.png");
    gfx.Load(s.VolumeBarOff, u"pbaroff.png");
    gfx.Load(s.VolumeKnob, u"pbarbutton.png");
    gfx.Load(s.ProgressBarOn, u"pbarson.png");
    gfx.Load(s.ProgressBarOff, u"pbarsoff.png");
    gfx.Load(s.TrackListBackground, u"pabg.png");
    gfx.Load(s.ListBackground, u"pbg.png");
    gfx.Load(s.ToolbarButton, u"stbutton.png");
    gfx.Load(s.RowButton, u"subbutton.png");

    ScreenLayout.ButtonWidth = s.ToolbarButton.Width / 3;
    ScreenLayout.ButtonHeight = s.ToolbarButton.Height;

    gfx.Load(s.StatusIcons, u"system.png");

    BlackBrush.Color = PackRgb565(0, 0, 0);
    GreyBrush.Color = PackRgb565(230, 230, 230);
    BlueBrush.Color = PackRgb565(31, 153, 255);

    // The signal strength reading and the lock screen's notice follow here once the phone status and
    // the lock-screen cooperation exist.

    StretchBar(s.ToolbarBackground, 75);
}

} // namespace zeplo
