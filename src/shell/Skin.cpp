#include "shell/Skin.h"

#include "gfx/ImageLoader.h"
#include "gfx/TextRendering.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"

#include <algorithm>
#include <array>

namespace zeplo {

SkinPictures Skin;
Surface SkinMissingNotice;
Brush BlackBrush;
Brush GreyBrush;
Brush BlueBrush;

namespace {

constexpr uint32_t kVersionColor = 0xC8C8C8;
constexpr uint32_t kNoticeText = 0x0A0A0A;
constexpr uint32_t kNoticeBackground = 0xC8C8C8;

// The double-size twins loaded for single-size pictures, each with the picture it stands for.
struct Twin {
    const Surface* Single = nullptr;
    Surface Picture;
};
std::array<Twin, 16> Twins;

class SkinFolder {
public:
    explicit SkinFolder(const std::u16string& programFolder) : folder_(JoinPath(programFolder, u"gfx")) {}

    const std::u16string& Path() const { return folder_; }
    void Load(Surface& picture, std::u16string_view name) { Fit(picture, name, ImageFit::Natural, 0); }
    // The first name on single-resolution screens, the second on double-resolution ones.
    void LoadScaled(Surface& picture, std::u16string_view single, std::u16string_view doubled) {
        Load(picture, ScreenMetrics.Scale == 2 ? doubled : single);
    }
    void Fit(Surface& picture, std::u16string_view name, ImageFit fit, int32_t box) {
        if (!LoadImageFile(picture, MainDisplay, JoinPath(folder_, name), fit, box, box)) {
            missing_ += (missing_.empty() ? u"" : u", ") + std::u16string(name);
        }
    }
    // A picture in one resolution, and on double-resolution screens its twin "NAME@2.png" when the
    // skin has one.
    void LoadWithTwin(Surface& picture, std::u16string_view name) {
        Load(picture, name);
        LoadTwin(picture, name);
    }
    // A picture the skin may leave out, with its twin.
    void LoadOptional(Surface& picture, std::u16string_view name) {
        LoadImageFile(picture, MainDisplay, JoinPath(folder_, name), ImageFit::Natural, 0, 0);
        LoadTwin(picture, name);
    }
    // The pictures that were not there or could not be read, for the log.
    const std::u16string& Missing() const { return missing_; }

private:
    void LoadTwin(const Surface& picture, std::u16string_view name) {
        if (ScreenMetrics.Scale != 2 || twins_ >= Twins.size()) {
            return;
        }
        const size_t dot = name.rfind(u'.');
        const std::u16string twinName =
            std::u16string(name.substr(0, dot)) + u"@2" + std::u16string(name.substr(dot));
        Twin& twin = Twins[twins_];
        if (LoadImageFile(twin.Picture, MainDisplay, JoinPath(folder_, twinName), ImageFit::Natural, 0, 0)) {
            twin.Single = &picture;
            ++twins_;
        }
    }

    std::u16string folder_;
    std::u16string missing_;
    size_t twins_ = 0;
};

// Without its folder the skin draws nothing: the screen says why, as the log does.
void NoteMissingFolder(const std::u16string& folder) {
    Log(u"The skin folder %s is missing: no pictures to draw", folder.c_str());
    SkinMissingNotice.RenderTextInBox(
        LayoutMetrics.SmallFontHeight, 700, kNoticeText, u"The skin folder is missing:\n" + folder,
        DT_CENTER | DT_WORDBREAK, ScreenMetrics.ScreenWidth - 20 * ScreenMetrics.Scale, 5, kNoticeBackground);
}

// The top bar stretched to the longer screen side, so it covers the width in either orientation;
// without a top bar the bar is empty too.
void StretchBar(Surface& bar, int32_t heightPerScale) {
    const int32_t length = std::max(ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight);
    if (bar.Resize(Skin.TopBar, length, heightPerScale * ScreenMetrics.Scale) == 0) {
        bar.Clear(false);
    }
}

} // namespace

const Surface* SkinTwinOf(const Surface& picture) {
    for (const Twin& twin : Twins) {
        if (twin.Single == &picture) {
            return &twin.Picture;
        }
    }
    return nullptr;
}

const Surface& SkinPictureToDraw(const Surface& picture) {
    const Surface* twin = SkinTwinOf(picture);
    return twin != nullptr ? *twin : picture;
}

void LoadSkin(const std::u16string& programFolder) {
    if (Settings.DebugOn != 0) {
        Log(u"Start loading gfx");
    }
    SkinFolder gfx(programFolder);
    SkinPictures& s = Skin;
    for (Twin& twin : Twins) {
        twin.Single = nullptr;
    }
    SkinMissingNotice.Clear(false);
    const bool folderThere = FolderExists(gfx.Path());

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

    gfx.LoadWithTwin(s.UpButtons, u"pubuttons.png");
    gfx.Fit(s.DefaultCover, u"pmusic.png", ImageFit::FitBox, LayoutMetrics.CoverSize);
    gfx.Fit(s.DefaultThumb, u"pmusic.png", ImageFit::FitBox, LayoutMetrics.ThumbSize);
    gfx.LoadWithTwin(s.PlayingMark, u"pplays.png");
    gfx.LoadWithTwin(s.PausedMark, u"ppauses.png");
    gfx.LoadWithTwin(s.VolumeBarOn, u"pbaron.png");
    gfx.LoadWithTwin(s.VolumeBarOff, u"pbaroff.png");
    gfx.LoadWithTwin(s.VolumeKnob, u"pbarbutton.png");
    gfx.LoadWithTwin(s.ProgressBarOn, u"pbarson.png");
    gfx.LoadWithTwin(s.ProgressBarOff, u"pbarsoff.png");
    gfx.Load(s.TrackListBackground, u"pabg.png");
    gfx.Load(s.ListBackground, u"pbg.png");
    gfx.LoadWithTwin(s.ToolbarButton, u"stbutton.png");
    gfx.LoadWithTwin(s.RowButton, u"subbutton.png");

    ScreenLayout.ButtonWidth = s.ToolbarButton.Width / 3;
    ScreenLayout.ButtonHeight = s.ToolbarButton.Height;

    gfx.LoadWithTwin(s.StatusIcons, u"system.png");
    gfx.LoadOptional(s.TransportBacking, u"pbacking.png");

    BlackBrush.Color = PackRgb565(0, 0, 0);
    GreyBrush.Color = PackRgb565(230, 230, 230);
    BlueBrush.Color = PackRgb565(31, 153, 255);

    // The signal strength reading and the lock screen's notice follow here once the phone status and
    // the lock-screen cooperation exist.

    StretchBar(s.ToolbarBackground, 75);

    if (!folderThere) {
        NoteMissingFolder(gfx.Path());
    } else if (!gfx.Missing().empty()) {
        Log(u"Skin pictures missing or unreadable: %s", gfx.Missing().c_str());
    }
}

} // namespace zeplo
