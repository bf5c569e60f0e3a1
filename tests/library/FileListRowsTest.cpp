/*
 * Runs file list drawing passes on a real worker thread and checks their result in the pixels of
 * FileListImage. Each test makes a temporary folder of files, starts the worker, publishes it
 * through ListWorker and only then calls OpenFileList, so that the new list finds a worker to draw
 * its rows. The passes run beside the test, so the tests poll for a result instead of expecting it
 * at once.
 */
#include "library/FileListPass.h"
#include "library/FileListWorker.h"
#include "library/FolderLists.h"
#include "library/LibraryNavigation.h"
#include "library/ListPictures.h"
#include "platform/files/TempFolder.h"
#include "platform/thread/Tick.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "support/ProgramRecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zeplo {
namespace {

constexpr uint16_t kListColour = PackRgb565(0xC8, 0xC8, 0xC8);

void MakeFiles(const test::TempFolder& temp, const std::string& folder, int count) {
    std::filesystem::create_directories(temp.Native(folder));
    for (int k = 0; k < count; ++k) {
        std::ofstream(temp.Native(folder + "/track" + std::to_string(k) + ".mp3")) << "x";
    }
}

// Sleeps at most 500 times 10 ms, about five seconds. The condition is asked once more at the end,
// so one that comes true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        SleepMs(10);
    }
    return done();
}

// A 240 x 320 screen, where a list's rows start at 345 and the first screen shows rows 320..639.
class FileListRows : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramRecords();
        ScreenMetrics.ScreenWidth = ScreenMetrics.LayoutWidth = 240;
        ScreenMetrics.ScreenHeight = ScreenMetrics.LayoutHeight = 320;
        ScreenMetrics.Scale = 1;
    }
    // The worker stops before the pointer is cleared and the fixture's members go, so a pass gets
    // up to a second to leave the list first.
    void TearDown() override {
        worker.Stop(1000);
        ListWorker = nullptr;
    }

    // Whether file row k shows ink: text drawn over the list colour.
    static bool RowInked(int32_t row) {
        Surface copy;
        // File row 0 lies one row height below ListTop(), hence the + 1.
        const int32_t top = ListTop() + (row + 1) * LayoutMetrics.TrackRowHeight;
        FileListImage.CopyTo(copy, 240, LayoutMetrics.TrackRowHeight, 0, top);
        return std::any_of(copy.Pixels, copy.Pixels + copy.Width * copy.Height,
                           [](uint16_t p) { return p != kListColour; });
    }

    test::TempFolder temp;
    // The worker watches the global DrawAbort, the flag that ReturnToAlbumList raises, so
    // navigation can end a pass.
    FileListWorker worker{DrawAbort};
};

TEST_F(FileListRows, APassAfterARescanDrawsEveryRowOfTheNewList) {
    MakeFiles(temp, "few", 3);
    MakeFiles(temp, "more", 9);
    ASSERT_TRUE(worker.Start(DrawFileListRows));
    ListWorker = &worker;

    BrowseFolder = temp.Wide(u"few");
    OpenFileList();
    ASSERT_EQ(FileCount(), 3);
    // Three files fill rows 0 to 2, so row 2 must show ink and row 4 must stay blank.
    ASSERT_TRUE(WaitFor([&] { return worker.PassCount() >= 1 && !RowInked(4) && RowInked(2); }));

    BrowseFolder = temp.Wide(u"more");
    OpenFileList();
    ASSERT_EQ(FileCount(), 9);
    ASSERT_TRUE(WaitFor([&] {
        for (int32_t row = 0; row < 9; ++row) {
            if (!RowInked(row)) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_FALSE(RowInked(9)) << "nothing below the last file";
}

TEST_F(FileListRows, ReturningToTheAlbumListStopsAPassAtTheNextRow) {
    MakeFiles(temp, "album", 12);
    std::atomic<int> rendered{0};
    std::atomic<int> atReturn{-1};
    ASSERT_TRUE(worker.Start([&](const std::atomic<int32_t>& abort) {
        FileListImage.DrawDeferredRows(
            [&](int32_t row, Surface& label) {
                rendered.fetch_add(1);
                // Twelve rows take at least 240 ms at this pace, so a return after the second row
                // falls inside the pass.
                SleepMs(20);
                return RenderFileRowLabel(row, label);
            },
            abort);
    }));
    ListWorker = &worker;
    BrowseFolder = temp.Wide(u"album");
    SavedBrowseFolder = temp.Wide();
    OpenFileList();
    ASSERT_TRUE(WaitFor([&] { return rendered.load() >= 2; }));
    atReturn.store(rendered.load());
    ReturnToAlbumList();
    ASSERT_TRUE(WaitFor([&] { return worker.PassCount() >= 1; }));
    // One more row may begin between reading the count and raising the abort: a count of 2 may
    // become 3.
    EXPECT_LE(rendered.load(), atReturn.load() + 1);
    EXPECT_LT(rendered.load(), 12);
    EXPECT_EQ(CurrentView, ViewMode::AlbumList);
}

} // namespace
} // namespace zeplo
