/*
 * Builds the two lists the user browses, the folders of BrowseFolder and the music files of
 * ListFolder. Each scan empties its list, fills it from disk under a wait cursor, sorts it, works
 * out how far it may scroll and has its picture rendered last, from the finished entries. Both
 * scans write ListScrollLimit, so it belongs to whichever list was scanned last.
 */
#include "library/FolderLists.h"

#include "core/NoCase.h"
#include "library/FileListWorker.h"
#include "library/FolderScan.h"
#include "library/ListPictures.h"
#include "shell/AppState.h"
#include "shell/DebugLog.h"
#include "shell/Folders.h"
#include "shell/Settings.h"

#include <optional>

namespace zeplo {

std::vector<std::u16string> FolderEntries;
std::vector<std::u16string> FileEntries;
int32_t ListScrollLimit = 0;
int32_t FileListScrollLimit = 0;

namespace {

void ShowCursor(CursorShape shape) {
    if (MainWindow != nullptr) {
        MainWindow->Window.SetCursor(shape);
    }
}

} // namespace

// Row heights are pixels and the result is layout units, hence the division by scale. With a
// screen 800 high, scale 2, layout height 400 and rows of 40, 17 rows give 0 because 17 is below
// 800 / 40 - 2 = 18, while 30 rows give 200 - 600 = -400.
int32_t ScrollLimitFor(int32_t count, int32_t rowHeight) {
    const int32_t scale = ScreenMetrics.Scale == 0 ? 1 : ScreenMetrics.Scale;
    if (rowHeight <= 0 || count < ScreenMetrics.ScreenHeight / rowHeight - 2) {
        return 0;
    }
    return ScreenMetrics.LayoutHeight / 2 - rowHeight * count / scale;
}

void ScanFolderList() {
    FolderEntries.clear();
    ShowCursor(CursorShape::Wait);
    ScanSubfolders(BrowseFolder, FolderEntries);
    SortNoCase(FolderEntries);
    // Inserted after the sort, so that the folder itself stays at row 0, which TapAlbumRow relies
    // on.
    FolderEntries.insert(FolderEntries.begin(), BrowseFolder);
    ShowCursor(CursorShape::Arrow);
    ListScrollLimit = ScrollLimitFor(FolderCount(), LayoutMetrics.AlbumRowHeight);
    if (Settings.DebugOn != 0) {
        Log(u"nF=%d mc=%d", FolderCount(), ListScrollLimit);
    }
    RenderFolderListPicture();
    if (Settings.DebugOn != 0) {
        Log(u"loaded folder");
    }
}

void ScanFileList() {
    // The worker reads FileEntries during a pass: stop it and keep it out until the list is whole.
    std::optional<FileListWorker::Hold> hold;
    if (ListWorker != nullptr) {
        hold.emplace(*ListWorker);
    }
    FileEntries.clear();
    ShowCursor(CursorShape::Wait);
    ScanMusicFiles(ListFolder, FileEntries);
    SortNoCase(FileEntries);
    ShowCursor(CursorShape::Arrow);
    ListScrollLimit = ScrollLimitFor(FileCount(), LayoutMetrics.TrackRowHeight);
    FileListScrollLimit = ListScrollLimit;
    RenderFileListPicture();
    if (Settings.DebugOn != 0) {
        Log(u"nBM=%d mc=%d", FileCount(), ListScrollLimit);
    }
}

} // namespace zeplo
