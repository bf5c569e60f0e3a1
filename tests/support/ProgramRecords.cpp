/*
 * Assigns start values to the interface's global records one after another, so that tests in one
 * process do not see each other's state. Most structured records are replaced whole by a
 * default-constructed one, while lists, texts and single values are reset by name. It takes no
 * lock, so no other thread may be using these records meanwhile.
 */
#include "support/ProgramRecords.h"

#include "device/StatusValues.h"
#include "library/AlbumTrackList.h"
#include "library/CoverPicture.h"
#include "library/FolderLists.h"
#include "library/NowPlayingStream.h"
#include "library/PlayOrder.h"
#include "library/StatusClock.h"
#include "library/TrackTexts.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "ui/ScreenActions.h"
#include "ui/UiState.h"
#include "ui/WindowProc.h"

namespace zeplo {

void ResetProgramRecords() {
    ScreenMetrics = ScreenMetricsRecord{};
    LayoutMetrics = LayoutMetricsRecord{};
    ScreenLayout = ScreenLayoutRecord{};
    CurrentView = ViewMode::FileList;
    DrawAbort = 0;
    Parts = ShellParts{};

    // Replacing the whole record also covers fields added to it later.
    Settings = AppSettings{};
    TimeFormat = kDefaultTimeFormat;
    BrowseFolder.clear();
    ListFolder.clear();
    SavedBrowseFolder.clear();

    FolderEntries.clear();
    FileEntries.clear();
    ListScrollLimit = 0;
    FileListScrollLimit = 0;
    TrackListScrollLimit = 0;
    TrackListScrollOffset = 0;
    PlayList.clear();
    CurrentIndex = 0;
    AlbumTracks.clear();
    AlbumFolder.clear();
    AlbumTrackIndex = -1;
    Paused = 0;
    TrackLoaded = 0;
    DurationSeconds = 0;
    PositionSeconds = 0;
    LastPositionMs = 0;
    StallCount = 0;
    StopListMotion = nullptr;
    CoverFound = false;
    CoverSource = {};
    CurrentStream = {};
    TitleText.clear();
    ArtistText.clear();
    AlbumText.clear();
    RowTitle.clear();
    TimeText.clear();
    ClockText.clear();

    // This record is reset field by field: a field added to it keeps its old value between tests
    // until it gets a line here.
    StatusValues.OperatorText = u" ";
    StatusValues.OperatorTextX = 1;
    StatusValues.SignalBars = 0;
    for (uint8_t& icon : StatusValues.StatusIcons) {
        icon = 0;
    }
    StatusValues.BatteryPercent = 255;
    // Taken from a temporary default record, so the brush's start value stays written in one
    // place, its declaration.
    StatusValues.BatteryBrush = StatusValuesRecord{}.BatteryBrush;

    UiState = UiStateRecord{};
    WindowState = WindowProcState{};
    ListMotion = ListMotionHooks{};
}

} // namespace zeplo
