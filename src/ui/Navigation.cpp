#include "core/NoCase.h"
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/FolderLists.h"
#include "library/LibraryNavigation.h"
#include "library/ListPictures.h"
#include "library/PlayOrder.h"
#include "platform/files/Path.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/Skin.h"
#include "shell/TimerIds.h"
#include "ui/ScreenActions.h"
#include "ui/ScreenDrawing.h"
#include "ui/UiState.h"

#include <algorithm>

namespace zeplo {

ListMotionHooks ListMotion;

namespace {

constexpr uint32_t kSlidePauseMs = 15;
constexpr int32_t kRowButtonZone = 40; // layout units at the right of an album row

// The part of a list picture the screen shows now, as the outgoing picture of a slide.
void SnapshotList(ListPicture& list) {
    const int32_t s = ScreenMetrics.Scale;
    list.CopyTo(ScreenSnapshot, ScreenMetrics.ScreenWidth, ScreenMetrics.ScreenHeight, 0,
                (ScreenMetrics.LayoutHeight - UiState.ScrollOffset) * s);
}

void StopFling() {
    UiState.FlingDistance = 0;
    UiState.FlingTime = 0;
    UiState.ListBouncing = false;
}

ScreenPicture Snapshot() {
    return {&ScreenSnapshot, nullptr};
}

ScreenPicture List(ListPicture& list) {
    return {nullptr, &list};
}

// A new list slides in from the left over the snapshot of the one left.
void SlideBackTo(ListPicture& list) {
    SlideScreens(List(list), Snapshot(), 0, -ScreenMetrics.ScreenHeight, 0, 0, 2, false, kSlidePauseMs, 0, 0);
    UiState.ScrollOffset = 0;
}

// From a list to the now-playing screen, the list and its held row leaving to the left.
void SlideToNowPlaying(ListPicture& list) {
    ScreenSnapshot.Clear(false);
    SlideScreens(List(list), Snapshot(), 0, ListPictureY(), 0, 0, 1, true, kSlidePauseMs, 1, 2);
}

ScreenPicture CoverPicture() {
    return {CoverFound ? &CoverImage : &Skin.DefaultCover, nullptr};
}

int32_t TrackListScreenY() {
    return (TrackListScrollOffset + 32) * ScreenMetrics.Scale + Skin.NowPlayingTopBar.Height;
}

} // namespace

void ShowFileList() {
    OpenFileList();
    SlideScreens(Snapshot(), List(FileListImage), 0, 0, 0, -ScreenMetrics.ScreenHeight, 1, false,
                 kSlidePauseMs, 0, 0);
    UiState.ScrollOffset = 0;
    StopFling();
}

void OpenFileRow(int32_t row) {
    PlayFileRow(row, true);
}

void PlayFileRow(int32_t row, bool slide) {
    if (row < 0 || row >= FileCount()) {
        return;
    }
    UiState.FileRowPressed = false;
    UiState.TrackListShown = false;
    UiState.InfoOverlayShown = false;
    UiState.InfoOverlayOpacity = 0;
    // Remembers the folder, plays the row and builds its album's track list.
    StartFromFileList(row);
    if (slide) {
        SlideToNowPlaying(FileListImage);
    }
    CurrentView = ViewMode::NowPlaying;
    UiState.TrackBouncing = false;
    UiState.PressX = 0;
    UiState.PressY = 0;
}

bool PlayListedFile(const std::u16string& path, bool slide) {
    // The name as it is, else one that differs in letter case only.
    auto found = std::find(FileEntries.begin(), FileEntries.end(), path);
    if (found == FileEntries.end()) {
        found = std::find_if(FileEntries.begin(), FileEntries.end(),
                             [&path](const std::u16string& entry) { return EqualsNoCase(entry, path); });
    }
    if (found == FileEntries.end()) {
        return false;
    }
    PlayFileRow(static_cast<int32_t>(found - FileEntries.begin()), slide);
    return true;
}

void ShowHandedOver(const std::u16string& path, bool file) {
    ListFolder = file ? ParentPath(path) : path;
    const std::u16string parent = ParentPath(ListFolder);
    BrowseFolder = parent.empty() ? ListFolder : parent;
    SavedBrowseFolder = BrowseFolder;
    CurrentView = ViewMode::FileList;
    UiState.QuitQuestion = 0;
    UiState.FileRowPressed = false;
    UiState.FolderRowPressed = false;
    UiState.ScrollOffset = 0;
    StopFling();
    ListMusicFiles();
}

void OpenAlbumRow(int32_t row, int32_t tapX) {
    if (row < 0 || row >= FolderCount()) {
        return;
    }
    SnapshotList(FolderListImage);
    if (row == 0) {
        // Back from these files returns to this album list, as from any other row.
        SavedBrowseFolder = BrowseFolder;
        ShowFileList();
    } else {
        TapAlbumRow(row);
        // Only the row button of a folder that has folders of its own goes into its album list.
        if (tapX <= ScreenMetrics.LayoutWidth - kRowButtonZone || FolderCount() == 1) {
            ShowFileList();
        } else {
            SlideScreens(Snapshot(), List(FolderListImage), 0, 0, 0, -ScreenMetrics.ScreenHeight, 1, false,
                         kSlidePauseMs, 0, 0);
            UiState.ScrollOffset = 0;
            StopFling();
        }
    }
    ScreenSnapshot.Clear(false);
    UiState.FolderRowPressed = false;
}

void ToolbarBack() {
    StopFling();
    if (CurrentView == ViewMode::FileList) {
        SnapshotList(FileListImage);
        ReturnToAlbumList();
    } else {
        SnapshotList(FolderListImage);
        GoUpFolder();
    }
    SlideBackTo(FolderListImage);
    ScreenSnapshot.Clear(false);
    UiState.LeftButtonPressed = false;
    UiState.QuitQuestion = 0;
}

void ToolbarNowPlaying() {
    UiState.FileRowPressed = false;
    SlideToNowPlaying(CurrentListPicture());
    CurrentView = ViewMode::NowPlaying;
    UiState.TrackBouncing = false;
    UiState.TrackRowPressed = false;
}

void ToolbarQuit() {
    UiState.QuitQuestion = QuitQuestionShown;
}

void QuitQuestionOk() {
    if (UiState.QuitQuestion != QuitQuestionShown) {
        UiState.QuitQuestion = 0;
        return;
    }
    UiState.Dragging = false;
    UiState.QuitPending = true;
    if (MainWindow != nullptr) {
        MainWindow->Queue.SetTimer(kTimerQuit, 0);
    }
}

void QuitQuestionCancel() {
    UiState.QuitQuestion = 0;
}

void NowPlayingBack() {
    CurrentView = ViewMode::FileList;
    StopFling();
    ScreenSnapshot.Clear(false);
    SlideScreens(List(FileListImage), Snapshot(), 0, ListPictureY(), 0, 0, 2, false, kSlidePauseMs, 1, 2);
    ListScrollLimit = FileListScrollLimit;
}

void ToggleTrackList() {
    if (UiState.TrackListShown) {
        FlipPictures(List(TrackListImage), CoverPicture(), TrackListScreenY(), ScreenLayout.CoverY, false,
                     true, 2);
    } else {
        FlipPictures(CoverPicture(), List(TrackListImage), ScreenLayout.CoverY, TrackListScreenY(), true,
                     false, 1);
    }
}

} // namespace zeplo
