#include "library/AlbumTrackList.h"

#include "core/NoCase.h"
#include "engine/EngineApi.h"
#include "gfx/TextRendering.h"
#include "library/FolderLists.h"
#include "library/FolderScan.h"
#include "library/ListPictures.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayOrder.h"
#include "library/TrackTexts.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Settings.h"
#include "shell/Skin.h"

#include <algorithm>
#include <memory>

namespace zeplo {

ListPicture TrackListImage;
int32_t TrackListScrollLimit = 0;
int32_t TrackListScrollOffset = 0;
std::u16string AlbumFolder;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// The rows start a little below the picture's top.
constexpr int32_t kFirstRowTop = 6;

struct TrackRow {
    std::u16string Title;
    std::u16string Length;
};

// Paints the rows that fall in one band of the track list.
void PaintRows(const std::vector<TrackRow>& rows, ListBand& band) {
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t rowHeight = LayoutMetrics.TrackRowHeight;
    const int32_t textHeight = 14 * scale;
    const int32_t count = static_cast<int32_t>(rows.size());
    const int32_t first = std::max((band.Top - kFirstRowTop) / rowHeight - 1, 0);
    const int32_t end = std::min((band.Top + band.Pixels.Height - kFirstRowTop) / rowHeight + 2, count);
    Surface text;
    for (int32_t k = first; k < end; ++k) {
        const int32_t rowTop = kFirstRowTop + k * rowHeight;
        const std::string number = std::to_string(k + 1);
        if (text.RenderText(MainDisplay, textHeight, 500, kWhite,
                            std::u16string(number.begin(), number.end()), 0, 0, 0, kBlack) != 0) {
            // From 3 units in, or ending short of the playing mark when that leaves too little room.
            const int32_t x = std::max(std::min(3 * scale, TrackMarkX() - 1 - text.Width), 0);
            band.Draw(text, x, CentredInHalfRow(rowTop, rowHeight, text.Height), "track-number",
                      BoxKind::Text);
        }
        // Two whole lines at most, a longer title ending in an ellipsis: two lines fill the row.
        if (text.RenderTextInBox(textHeight, 500, kWhite, rows[k].Title, DT_WORDBREAK | DT_END_ELLIPSIS,
                                 ScreenMetrics.ScreenWidth - 68 * scale, 2, kBlack) != 0) {
            band.Draw(text, 35 * scale, CentredInHalfRow(rowTop, rowHeight, text.Height), "track-title",
                      BoxKind::Text);
        }
        if (text.RenderText(MainDisplay, textHeight, 500, kWhite, rows[k].Length, 0, 0, 0, kBlack) != 0) {
            band.Draw(text, ScreenMetrics.ScreenWidth - 33 * scale + 2,
                      CentredInHalfRow(rowTop, rowHeight, text.Height), "track-length", BoxKind::Text);
        }
    }
}

} // namespace

int32_t AlbumPlaceOf(const std::u16string& path) {
    const auto exact = std::find(AlbumTracks.begin(), AlbumTracks.end(), path);
    if (exact != AlbumTracks.end()) {
        return static_cast<int32_t>(exact - AlbumTracks.begin());
    }
    const auto folded =
        std::find_if(AlbumTracks.begin(), AlbumTracks.end(),
                     [&path](const std::u16string& track) { return EqualsNoCase(track, path); });
    return folded != AlbumTracks.end() ? static_cast<int32_t>(folded - AlbumTracks.begin()) : -1;
}

int32_t TrackMarkX() {
    // A double-size mark is wider than the one the place was chosen for: it keeps clear of the title.
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t width = SkinPictureToDraw(Skin.PlayingMark).Width;
    return std::min(scale == 2 ? 46 : 18, 35 * scale - scale - width);
}

std::u16string AlbumFolderOf(const std::u16string& path) {
    // The first character is the separator; one in it or the next does not count, as in "/a.mp3".
    for (size_t i = path.size(); i-- > 2;) {
        if (path[i] == path[0]) {
            return path.substr(0, i);
        }
    }
    return std::u16string(1, u'/');
}

bool ReadTrackRow(const std::u16string& path, std::u16string& title, std::u16string& length) {
    if (InfoEngine == nullptr) {
        return false;
    }
    PlayerEngineOpen(InfoEngine, path);
    LoadRowTitle(InfoEngine, path);
    title = RowTitle;
    FormatTime(static_cast<int32_t>(PlayerEngineGetDuration(InfoEngine) / 1000));
    length = TimeText;
    PlayerEngineClose(InfoEngine);
    return true;
}

void BuildAlbumTrackList(const std::u16string& path, bool startAtTop) {
    AlbumTracks.clear();
    AlbumFolder = AlbumFolderOf(path);
    ScanAlbumFiles(AlbumFolder, AlbumTracks);
    SortNoCase(AlbumTracks);

    const int32_t rowHeight = LayoutMetrics.TrackRowHeight;
    // The rows are measured in pixels, the offset in layout units: at Scale 2 the list would scroll
    // twice its length, its end far above the screen.
    const int32_t scale = std::max<int32_t>(ScreenMetrics.Scale, 1);
    TrackListScrollLimit = ScreenMetrics.LayoutHeight / 2 - rowHeight * AlbumTrackCount() / scale - 5;
    TrackListScrollOffset = 0;
    if (rowHeight <= 0 || AlbumTrackCount() < ScreenMetrics.ScreenHeight / rowHeight - 2) {
        TrackListScrollLimit = 0;
    }
    if (Settings.DebugOn != 0) {
        Log(u"nTB=%d mc=%d", AlbumTrackCount(), TrackListScrollLimit);
    }

    AlbumTrackIndex = startAtTop ? 0 : AlbumPlaceOf(CurrentEntry());
    auto rows = std::make_shared<std::vector<TrackRow>>(AlbumTracks.size());
    for (int32_t k = 0; k < AlbumTrackCount(); ++k) {
        ReadTrackRow(AlbumTracks[k], (*rows)[k].Title, (*rows)[k].Length);
    }
    TrackListImage.Reset(ScreenMetrics.ScreenWidth, rowHeight * AlbumTrackCount(), 0,
                         ScreenMetrics.ScreenHeight, &Skin.TrackListBackground,
                         [rows](ListBand& band) { PaintRows(*rows, band); });
    RenderTrackCount();
}

} // namespace zeplo
