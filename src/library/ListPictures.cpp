#include "library/ListPictures.h"

#include "gfx/TextRendering.h"
#include "library/FileListWorker.h"
#include "library/FolderLists.h"
#include "library/FolderScan.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Folders.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "shell/UiStrings.h"

#include <memory>

namespace zeplo {

ListPicture FolderListImage;
ListPicture FileListImage;

namespace {

constexpr uint32_t kRowText = 0x0A0A0A;
constexpr uint32_t kRowBackground = 0xC8C8C8;

// What the album list's bands are painted from; replaced whole by each scan.
struct FolderListContent {
    Surface Title;
    std::vector<bool> HasSubfolders; // one search per row, made before the list is shown
};

// The file list's fixed part; the rows come from the worker.
struct FileListContent {
    Surface Header;
};

int32_t RowTextHeight() {
    return 14 * ScreenMetrics.Scale;
}

// The space a row's text keeps from the screen's right edge and from the row button.
int32_t RowTextMargin() {
    return 6 * ScreenMetrics.Scale;
}

// The rows of height rowHeight from firstTop on that a band starting at bandTop can show, with one row
// of slack each side for text taller than half a row.
void RowsInBand(int32_t bandTop, int32_t bandRows, int32_t firstTop, int32_t rowHeight, int32_t count,
                int32_t* first, int32_t* end) {
    *first = std::max((bandTop - firstTop) / rowHeight - 1, 0);
    *end = std::min((bandTop + bandRows - firstTop) / rowHeight + 2, count);
}

} // namespace

int32_t ListTop() {
    return (ScreenMetrics.LayoutHeight + 25) * ScreenMetrics.Scale;
}

int32_t CentredInHalfRow(int32_t y, int32_t rowHeight, int32_t h) {
    return y + ((rowHeight >> 1) - h) / 2;
}

void RenderFolderListPicture() {
    auto content = std::make_shared<FolderListContent>();
    // One line, keeping the end of the path: the folder it names. A second line would run into row 1.
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t titleX = 8 * scale;
    content->Title.RenderTextInBox(LayoutMetrics.LargeFontHeight, 700, kRowText, BrowseFolder,
                                   DT_PATH_ELLIPSIS, ScreenMetrics.ScreenWidth - 2 * titleX, 1,
                                   kRowBackground);
    const bool root = BrowseFolder.size() == 1;
    content->HasSubfolders.resize(FolderEntries.size());
    for (size_t k = 1; k < FolderEntries.size(); ++k) {
        content->HasSubfolders[k] = HasSubfolder(root ? FolderEntries[k] : BrowseFolder + FolderEntries[k]);
    }
    const int32_t rowHeight = LayoutMetrics.AlbumRowHeight;
    const int32_t top = ListTop();
    const int32_t buttonRight = (ScreenMetrics.LayoutWidth - 5) * scale;
    const std::vector<std::u16string> entries = FolderEntries;
    const Surface* button = &SkinPictureToDraw(Skin.RowButton);
    // A name ends before the row button, or before the screen's edge where there is none.
    const int32_t buttonLeft = buttonRight - button->Width;
    const int32_t textRight = ScreenMetrics.ScreenWidth - RowTextMargin();
    auto paint = [content, entries, rowHeight, top, titleX, buttonLeft, textRight, button](ListBand& band) {
        band.Draw(content->Title, titleX, top, "title", BoxKind::Text);
        int32_t first = 0;
        int32_t end = 0;
        RowsInBand(band.Top, band.Pixels.Height, top, rowHeight, static_cast<int32_t>(entries.size()), &first,
                   &end);
        Surface label;
        for (int32_t k = std::max(first, 1); k < end; ++k) {
            const int32_t rowTop = top + k * rowHeight;
            const bool hasButton = content->HasSubfolders[k] && button->Pixels != nullptr;
            const int32_t right = hasButton ? std::min(buttonLeft - RowTextMargin(), textRight) : textRight;
            if (label.RenderTextInBox(RowTextHeight(), 500, kRowText, u"   " + entries[k], DT_END_ELLIPSIS,
                                      right - titleX, 1, kRowBackground) != 0) {
                band.Draw(label, titleX, CentredInHalfRow(rowTop, rowHeight, label.Height), "row",
                          BoxKind::Text);
            }
            if (hasButton) {
                band.Draw(*button, buttonLeft, CentredInHalfRow(rowTop, rowHeight, button->Height),
                          "row-button", BoxKind::Control);
            }
        }
    };
    FolderListImage.Reset(ScreenMetrics.ScreenWidth,
                          (FolderCount() + 1) * rowHeight + 2 * ScreenMetrics.ScreenHeight,
                          ScreenMetrics.LayoutHeight * ScreenMetrics.Scale, ScreenMetrics.ScreenHeight,
                          &Skin.ListBackground, paint);
}

void RenderFileListPicture() {
    auto content = std::make_shared<FileListContent>();
    std::u16string header = ListFolder;
    if (FileCount() != 0) {
        const std::string count = std::to_string(FileCount());
        header += u" (" + std::u16string(count.begin(), count.end()) + u")";
    }
    // Two lines at most, between the status line and the first row; a longer path keeps its end,
    // which names the album.
    content->Header.RenderTextInBox(LayoutMetrics.LargeFontHeight, 400, kRowText, header,
                                    DT_CENTER | DT_WORDBREAK | DT_PATH_ELLIPSIS,
                                    ScreenMetrics.ScreenWidth - 10, 2, kRowBackground);
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t headerY = CentredInHalfRow(ScreenMetrics.ScreenHeight + 25 * scale,
                                             LayoutMetrics.AlbumRowHeight, content->Header.Height);
    const int32_t headerX = (ScreenMetrics.ScreenWidth - content->Header.Width) / 2;
    const Surface* noMusic = FileCount() == 0 ? &UiStrings.NoMusicImage : nullptr;
    const int32_t noMusicY = (ScreenMetrics.LayoutHeight + 55) * scale;
    auto paint = [content, headerX, headerY, noMusic, noMusicY, scale](ListBand& band) {
        band.Draw(content->Header, headerX, headerY, "header", BoxKind::Text);
        if (noMusic != nullptr) {
            band.Draw(*noMusic, 8 * scale, noMusicY, "no-music", BoxKind::Text);
        }
    };
    DeferredRows rows;
    rows.Count = FileCount();
    rows.RowHeight = LayoutMetrics.TrackRowHeight;
    rows.FirstTop = ListTop() + rows.RowHeight;
    rows.LabelX = 6 * scale;
    FileListImage.Reset(
        ScreenMetrics.ScreenWidth, FileCount() * rows.RowHeight + 2 * ScreenMetrics.ScreenHeight,
        ScreenMetrics.LayoutHeight * scale, ScreenMetrics.ScreenHeight, &Skin.ListBackground, paint, rows);
    FileListImage.SetRowsWanted([] {
        if (ListWorker != nullptr) {
            ListWorker->RequestPass();
        }
    });
}

void RelayOutListPictures() {
    if (!FolderEntries.empty()) {
        RenderFolderListPicture();
    }
    FileListScrollLimit = ScrollLimitFor(FileCount(), LayoutMetrics.TrackRowHeight);
    RenderFileListPicture();
    // The limit of the list on screen; the now-playing screen takes the file list's on its way back.
    ListScrollLimit = CurrentView == ViewMode::AlbumList
                          ? ScrollLimitFor(FolderCount(), LayoutMetrics.AlbumRowHeight)
                          : FileListScrollLimit;
}

bool RenderFileRowLabel(int32_t row, Surface& label) {
    if (row < 0 || row >= static_cast<int32_t>(FileEntries.size())) {
        return false;
    }
    const std::u16string& path = FileEntries[row];
    const int32_t labelX = 6 * ScreenMetrics.Scale;
    const bool rendered =
        label.RenderTextInBox(RowTextHeight(), 500, kRowText, RowLabel(path), DT_END_ELLIPSIS,
                              ScreenMetrics.ScreenWidth - labelX - RowTextMargin(), 1, kRowBackground) != 0;
    if (rendered && Settings.DebugOn != 0) {
        Log(u"%s", path.c_str());
    }
    return rendered;
}

} // namespace zeplo
