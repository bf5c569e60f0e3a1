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

// The rows of height rowHeight from firstTop on that a band starting at bandTop can show, with one row
// of slack each side for text taller than half a row.
void RowsInBand(int32_t bandTop, int32_t bandRows, int32_t firstTop, int32_t rowHeight, int32_t count,
                int32_t* first, int32_t* end) {
    *first = std::max((bandTop - firstTop) / rowHeight - 1, 0);
    *end = std::min((bandTop + bandRows - firstTop) / rowHeight + 2, count);
}

void DrawKeyed(Surface& band, const Surface& picture, int32_t x, int32_t y) {
    if (picture.Pixels != nullptr) {
        band.DrawSurface(picture, x, y, 0, 0, 0, 0, BlitMode::BlendColorKey, OpaqueWeight);
    }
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
    content->Title.RenderText(MainDisplay, LayoutMetrics.LargeFontHeight, 700, kRowText, BrowseFolder,
                              DT_WORDBREAK, 1, -16, kRowBackground);
    const bool root = BrowseFolder.size() == 1;
    content->HasSubfolders.resize(FolderEntries.size());
    for (size_t k = 1; k < FolderEntries.size(); ++k) {
        content->HasSubfolders[k] = HasSubfolder(root ? FolderEntries[k] : BrowseFolder + FolderEntries[k]);
    }
    const int32_t rowHeight = LayoutMetrics.AlbumRowHeight;
    const int32_t top = ListTop();
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t buttonRight = (ScreenMetrics.LayoutWidth - 5) * scale;
    const std::vector<std::u16string> entries = FolderEntries;
    const Surface* button = &Skin.RowButton;
    auto paint = [content, entries, rowHeight, top, scale, buttonRight, button](Surface& band,
                                                                                int32_t bandTop) {
        DrawKeyed(band, content->Title, 8 * scale, top - bandTop);
        int32_t first = 0;
        int32_t end = 0;
        RowsInBand(bandTop, band.Height, top, rowHeight, static_cast<int32_t>(entries.size()), &first, &end);
        Surface label;
        for (int32_t k = std::max(first, 1); k < end; ++k) {
            const int32_t rowTop = top + k * rowHeight - bandTop;
            if (label.RenderText(MainDisplay, RowTextHeight(), 500, kRowText, u"   " + entries[k], 0, 0, 0,
                                 kRowBackground) != 0) {
                DrawKeyed(band, label, 8 * scale, CentredInHalfRow(rowTop, rowHeight, label.Height));
            }
            if (content->HasSubfolders[k]) {
                DrawKeyed(band, *button, buttonRight - button->Width,
                          CentredInHalfRow(rowTop, rowHeight, button->Height));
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
    content->Header.RenderText(MainDisplay, LayoutMetrics.LargeFontHeight, 400, kRowText, header,
                               DT_CENTER | DT_WORDBREAK, 1, -10, kRowBackground);
    const int32_t scale = ScreenMetrics.Scale;
    const int32_t headerY = CentredInHalfRow(ScreenMetrics.ScreenHeight + 25 * scale,
                                             LayoutMetrics.AlbumRowHeight, content->Header.Height);
    const Surface* noMusic = FileCount() == 0 ? &UiStrings.NoMusicImage : nullptr;
    const int32_t noMusicY = (ScreenMetrics.LayoutHeight + 55) * scale;
    auto paint = [content, headerY, noMusic, noMusicY, scale](Surface& band, int32_t bandTop) {
        DrawKeyed(band, content->Header, 0, headerY - bandTop);
        if (noMusic != nullptr) {
            DrawKeyed(band, *noMusic, 8 * scale, noMusicY - bandTop);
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

bool RenderFileRowLabel(int32_t row, Surface& label) {
    if (row < 0 || row >= static_cast<int32_t>(FileEntries.size())) {
        return false;
    }
    const std::u16string& path = FileEntries[row];
    const bool rendered = label.RenderText(nullptr, RowTextHeight(), 500, kRowText, RowLabel(path), 0, 0, 0,
                                           kRowBackground) != 0;
    if (rendered && Settings.DebugOn != 0) {
        Log(u"%s", path.c_str());
    }
    return rendered;
}

} // namespace zeplo
