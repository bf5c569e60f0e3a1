#include "library/PlayOrder.h"
#include "core/NoCase.h"
#include "engine/EngineApi.h"
#include "engine/PlayerEngine.h"
#include "library/AlbumTrackList.h"
#include "library/FolderLists.h"
#include "library/FolderScan.h"
#include "library/NowPlayingTexts.h"
#include "library/PlayQueue.h"
#include "library/TrackTexts.h"
#include "platform/audio/AudioBackends.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "platform/thread/Tick.h"
#include "platform/window/WindowBackend.h"
#include "platform/window/WindowMessages.h"
#include "shell/AppState.h"
#include "shell/Folders.h"
#include "shell/Metrics.h"
#include "shell/Settings.h"
#include "shell/TimerIds.h"
#include "support/ProgramRecords.h"
#include "ui/WindowProc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ZEPLO_SOURCE_DIR) / "tests" / "fixtures";

// Three albums of real files, in play-list order:
//   0 A/a1.mp3  1 A/a2.mp3  2 A/a3.mp3  3 B/b1.ogg (6 s)  4 B/b2.mp3 (tagged)  5 C/c1.mp2
const struct {
    const char* Name;
    const char* Fixture;
} kTree[] = {
    {"A/a1.mp3", "mp3/cbr128.mp3"}, {"A/a2.mp3", "mp3/mono.mp3"},   {"A/a3.mp3", "mp3/vbr.mp3"},
    {"B/b1.ogg", "audio/tone.ogg"}, {"B/b2.mp3", "mp3/tagged.mp3"}, {"C/c1.mp2", "mp3/layer2.mp2"},
};

// The player and the silent information engine over SDL's dummy drivers, which play in real time, and a
// settings store in a folder of the test's own.
class PlayOrder : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Native().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const auto& file : kTree) {
            fs::create_directories(fs::path(music.Native(file.Name)).parent_path());
            fs::copy_file(kFixtures / file.Fixture, music.Native(file.Name));
        }
        ResetProgramRecords();
        ScreenMetrics.ScreenWidth = ScreenMetrics.LayoutWidth = 240;
        ScreenMetrics.ScreenHeight = ScreenMetrics.LayoutHeight = 320;
        ScreenMetrics.Scale = 1;
        Player = PlayerEngineCreate();
        InfoEngine = PlayerEngineCreate();
        PlayerEngineSetVolume(Player, 0);
        PlayerEngineSetVolume(InfoEngine, 0);
        ListFolder = music.Wide();
        ScanFileList();
        ASSERT_EQ(FileCount(), 6);
    }
    void TearDown() override {
        PlayerEngineDestroy(Player);
        PlayerEngineDestroy(InfoEngine);
        Player = InfoEngine = nullptr;
        ResetProgramRecords();
    }

    std::u16string Current() const { return std::u16string(RowLabel(CurrentEntry())); }
    // Started: playing, or on its way (the decoder thread is opening the output).
    static bool Playing() {
        const PlayerStatus status = PlayerEngineGetStatus(Player);
        return status == PlayerStatus::Playing || status == PlayerStatus::Starting;
    }

    test::TempFolder temp;
    test::TempFolder music;
};

struct MoveCase {
    const char* Name;
    int32_t Start;
    bool RepeatAlbum;
    std::function<void()> Move;
    int32_t Index;      // the play-list entry afterwards
    int32_t AlbumIndex; // its place in the album
    int32_t AlbumCount;
};

TEST_F(PlayOrder, EveryMoveLandsOnTheRightEntryOfTheRightAlbum) {
    const MoveCase cases[] = {
        {"next within the album", 0, false, NextTrack, 1, 1, 3},
        {"next into the next album", 2, false, NextTrack, 3, 0, 2},
        {"next at the end of the list wraps", 5, false, NextTrack, 0, 0, 3},
        {"next at the album's end repeats it", 2, true, NextTrack, 0, 0, 3},
        {"next at the list's end repeats the album", 4, true, NextTrack, 3, 0, 2},
        {"previous in the first 2 s", 1, false, PreviousTrack, 0, 0, 3},
        {"previous into the previous album", 3, false, PreviousTrack, 2, 2, 3},
        {"previous at the first entry", 0, false, PreviousTrack, 0, 0, 3},
        {"next album", 1, false, NextAlbum, 3, 0, 2},
        {"next album from the last wraps", 5, false, NextAlbum, 0, 0, 3},
        {"previous album", 4, false, PreviousAlbum, 0, 0, 3},
        {"previous album from the first restarts it", 2, false, PreviousAlbum, 0, 0, 3},
        {"a track-list row", 0, false, [] { SelectAlbumTrack(2); }, 2, 2, 3},
        {"a track-list row back", 4, false, [] { SelectAlbumTrack(0); }, 3, 0, 2},
    };
    for (const MoveCase& c : cases) {
        Settings.RepeatAlbum = c.RepeatAlbum ? 1 : 0;
        StartFromFileList(c.Start);
        ASSERT_EQ(CurrentIndex, c.Start) << c.Name;
        ASSERT_EQ(CurrentView, ViewMode::NowPlaying);
        c.Move();
        EXPECT_EQ(CurrentIndex, c.Index) << c.Name;
        EXPECT_EQ(AlbumTrackIndex, c.AlbumIndex) << c.Name;
        EXPECT_EQ(AlbumTrackCount(), c.AlbumCount) << c.Name;
        EXPECT_TRUE(EqualsNoCase(AlbumTracks[AlbumTrackIndex], CurrentEntry())) << c.Name;
        EXPECT_TRUE(Playing()) << c.Name;
    }
}

// A folder with loose tracks and a subfolder: in the play list its own tracks lie apart,
//   0 Mixed/a1.mp3  1 Mixed/m/m1.mp3  2 Mixed/m/m2.mp3  3 Mixed/z9.mp3
// so an album's bounds come from the folders, never from counting entries.
TEST_F(PlayOrder, AlbumMovesFollowTheFoldersWhereLooseTracksAndSubfoldersMix) {
    for (const char* name : {"Mixed/a1.mp3", "Mixed/z9.mp3", "Mixed/m/m1.mp3", "Mixed/m/m2.mp3"}) {
        fs::create_directories(fs::path(music.Native(name)).parent_path());
        fs::copy_file(kFixtures / "mp3/mono.mp3", music.Native(name));
    }
    ListFolder = music.Wide(u"Mixed");
    ScanFileList();
    ASSERT_EQ(FileCount(), 4);
    const MoveCase cases[] = {
        {"next album skips no track of the next", 0, false, NextAlbum, 1, 0, 2},
        {"previous album goes to the run before", 3, false, PreviousAlbum, 1, 0, 2},
        {"previous album from the second track of a run", 2, false, PreviousAlbum, 0, 0, 2},
        {"next out of the subfolder", 2, false, NextTrack, 3, 1, 2},
        {"next with repeat stays in the folder", 0, true, NextTrack, 3, 1, 2},
        {"next with repeat goes round the folder", 3, true, NextTrack, 0, 0, 2},
        {"previous with repeat goes round it too", 0, true, PreviousTrack, 3, 1, 2},
        {"previous with repeat inside the subfolder", 1, true, PreviousTrack, 2, 1, 2},
        {"a track-list row", 0, false, [] { SelectAlbumTrack(1); }, 3, 1, 2},
        {"next album with repeat starts the album again", 3, true, NextAlbum, 0, 0, 2},
    };
    for (const MoveCase& c : cases) {
        Settings.RepeatAlbum = c.RepeatAlbum ? 1 : 0;
        StartFromFileList(c.Start);
        c.Move();
        EXPECT_EQ(CurrentIndex, c.Index) << c.Name;
        EXPECT_EQ(AlbumTrackIndex, c.AlbumIndex) << c.Name;
        EXPECT_EQ(AlbumTrackCount(), c.AlbumCount) << c.Name;
        ASSERT_GE(AlbumTrackIndex, 0) << c.Name;
        EXPECT_EQ(AlbumTracks[AlbumTrackIndex], CurrentEntry()) << c.Name;
    }
}

// Names that differ only in letter case are two files: the one playing is the one marked.
TEST_F(PlayOrder, TheTrackMarkedIsTheOnePlayingWhenNamesDifferOnlyInCase) {
    for (const char* name : {"Case/song.mp3", "Case/Song.mp3"}) {
        fs::create_directories(fs::path(music.Native(name)).parent_path());
        fs::copy_file(kFixtures / "mp3/mono.mp3", music.Native(name));
    }
    ListFolder = music.Wide(u"Case");
    ScanFileList();
    ASSERT_EQ(FileCount(), 2);
    for (int32_t k = 0; k < 2; ++k) {
        StartFromFileList(k);
        EXPECT_EQ(AlbumTrackIndex, k);
        EXPECT_EQ(AlbumTracks[AlbumTrackIndex], CurrentEntry());
        NextTrack();
        EXPECT_EQ(AlbumTracks[AlbumTrackIndex], CurrentEntry());
    }
}

TEST_F(PlayOrder, PreviousLateInATrackStartsItAgain) {
    StartFromFileList(3); // the 6-second track
    PlayerEngineSeek(Player, 3500);
    // Playing, not still starting: only a track that plays starts again.
    for (int i = 0; i < 300 && PlayerEngineGetStatus(Player) != PlayerStatus::Playing; ++i) {
        SleepMs(10);
    }
    ASSERT_GE(PlayerEngineGetPosition(Player), 3000u);
    PreviousTrack();
    EXPECT_EQ(CurrentIndex, 3);
    EXPECT_LT(PlayerEngineGetPosition(Player), 2000u);
}

TEST_F(PlayOrder, ShuffleStaysInTheAlbumWithRepeatAndRoamsWithout) {
    Settings.PlayShuffle = 1;
    Settings.RepeatAlbum = 1;
    StartFromFileList(3);
    for (int i = 0; i < 10; ++i) {
        NextTrack();
        SleepMs(1); // a new seed
        EXPECT_TRUE(CurrentIndex == 3 || CurrentIndex == 4) << CurrentIndex;
        EXPECT_EQ(AlbumTrackCount(), 2);
    }
    Settings.RepeatAlbum = 0;
    for (int i = 0; i < 10; ++i) {
        PreviousTrack();
        SleepMs(1);
        ASSERT_GE(CurrentIndex, 0);
        ASSERT_LT(CurrentIndex, 6);
        EXPECT_TRUE(EqualsNoCase(AlbumTracks[AlbumTrackIndex], CurrentEntry()));
    }
}

TEST_F(PlayOrder, MovesWhilePausedOpenTheTrackWithoutStartingIt) {
    StartFromFileList(3);
    TogglePause();
    ASSERT_EQ(Paused, 1);
    const std::vector<uint16_t> before(
        TrackCountImage.Pixels, TrackCountImage.Pixels + TrackCountImage.Width * TrackCountImage.Height);
    NextTrack();
    EXPECT_EQ(CurrentIndex, 4);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Paused, 1);
    EXPECT_EQ(TitleText, u"Fixture Title") << "the track information follows the move";
    const std::vector<uint16_t> after(
        TrackCountImage.Pixels, TrackCountImage.Pixels + TrackCountImage.Width * TrackCountImage.Height);
    EXPECT_NE(before, after) << "\"1 of 2\" became \"2 of 2\"";
    PreviousAlbum();
    EXPECT_EQ(CurrentIndex, 0);
    EXPECT_FALSE(Playing());
    TogglePause();
    EXPECT_EQ(Paused, 0);
    EXPECT_TRUE(Playing());
}

TEST_F(PlayOrder, TheProgressTickKeepsTheTimesAndMovesPastAStuckTrack) {
    // A track that cannot be opened never moves: after four equal readings the next one plays.
    std::ofstream(music.Native("A/a0-broken.mp3")) << "not audio at all";
    ScanFileList();
    StartFromFileList(0);
    ASSERT_EQ(Current(), u"a0-broken.mp3");
    for (int tick = 0; tick < 3; ++tick) {
        ProgressTick();
        EXPECT_EQ(CurrentIndex, 0) << tick;
    }
    ProgressTick();
    EXPECT_EQ(Current(), u"a1.mp3");

    StartFromFileList(4); // the 6-second track
    PlayerEngineSeek(Player, 2500);
    for (int i = 0; i < 300 && PlayerEngineGetPosition(Player) < 2000; ++i) {
        SleepMs(10);
    }
    TimeText.clear();
    ProgressTick();
    EXPECT_EQ(PositionSeconds, static_cast<int32_t>(PlayerEngineGetPosition(Player) / 1000));
    EXPECT_EQ(StallCount, 0);
    EXPECT_EQ(TimeText, u"") << "the time texts wait for a frame that shows them";
    UpdateTimeTexts();
    // The remaining time is the whole-second difference: 6 s less 2 s gives "-0:04".
    EXPECT_EQ(TimeText, PositionSeconds == 2 ? u"-0:04" : u"-0:03");
}

TEST_F(PlayOrder, ANameThatIsNotUtf8IsListedAndPlayed) {
    fs::create_directories(music.Native("D"));
    fs::copy_file(kFixtures / "audio/tone.ogg", music.Native("D/\xe9t\xe9.ogg")); // Latin-1 bytes
    ScanFileList();
    ASSERT_EQ(FileCount(), 7);
    StartFromFileList(6);
    EXPECT_EQ(NativePath(CurrentEntry()), music.Native("D/\xe9t\xe9.ogg"));
    EXPECT_EQ(DurationSeconds, 6) << "the engine opened the file by its own bytes";
    EXPECT_TRUE(Playing());
    EXPECT_EQ(AlbumTrackCount(), 1);
    EXPECT_EQ(AlbumTrackIndex, 0);
}

TEST_F(PlayOrder, TheTrackListScrollsOnlyWhenLongerThanTheScreen) {
    StartFromFileList(0);
    EXPECT_EQ(TrackListScrollLimit, 0) << "three rows fit";
    EXPECT_EQ(TrackListImage.Height(), 3 * 28);
    fs::create_directories(music.Native("E"));
    for (int k = 0; k < 10; ++k) {
        fs::copy_file(kFixtures / "mp3/cbr128.mp3", music.Native("E/e" + std::to_string(k) + ".mp3"));
    }
    BuildAlbumTrackList(music.Wide(u"E/e0.mp3"), true);
    EXPECT_EQ(AlbumTrackCount(), 10);
    EXPECT_EQ(AlbumTrackIndex, 0);
    EXPECT_EQ(TrackListScrollLimit, 320 / 2 - 28 * 10 - 5);
    EXPECT_EQ(TrackListScrollOffset, 0);
}

// Scrolled to its limit, a long track list ends in the lower half of the screen at every scale.
TEST_F(PlayOrder, AtItsLimitTheTrackListEndsInTheLowerHalfOfTheScreen) {
    fs::create_directories(music.Native("E"));
    for (int k = 0; k < 20; ++k) {
        fs::copy_file(kFixtures / "mp3/cbr128.mp3", music.Native("E/e" + std::to_string(k) + ".mp3"));
    }
    for (const auto& [width, height] : {std::pair{240, 320}, std::pair{480, 640}}) {
        SCOPED_TRACE(width);
        ScreenMetrics.FrameWidth = ScreenMetrics.ScreenWidth = width;
        ScreenMetrics.FrameHeight = ScreenMetrics.ScreenHeight = height;
        ComputeMetrics(ScreenMetrics, LayoutMetrics);
        BuildAlbumTrackList(music.Wide(u"E/e0.mp3"), true);
        ASSERT_LT(TrackListScrollLimit, 0);
        const int32_t s = ScreenMetrics.Scale;
        // The list's top on screen (pixels) is (offset + 32) x Scale below the top bar.
        const int32_t end = (TrackListScrollLimit + 32) * s + TrackListImage.Height();
        EXPECT_GT(end, height / 2);
        EXPECT_LT(end, height);
    }
}

TEST_F(PlayOrder, EmptyListsMoveNowhere) {
    PlayList.clear();
    for (const auto& move : {NextTrack, NextInOrder, PreviousTrack, NextAlbum, PreviousAlbum, ShuffleTrack,
                             TogglePause, ProgressTick}) {
        move();
    }
    SelectAlbumTrack(0);
    StartFromFileList(6);
    EXPECT_EQ(TrackLoaded, 0);
    EXPECT_FALSE(Playing());

    // The album's files vanish: shuffling with album repeat has nothing to divide by, and picks from
    // the play list instead.
    StartFromFileList(5);
    fs::remove(music.Native("C/c1.mp2"));
    BuildAlbumTrackList(CurrentEntry(), false);
    ASSERT_EQ(AlbumTrackCount(), 0);
    Settings.RepeatAlbum = 1;
    ShuffleTrack();
    EXPECT_GE(CurrentIndex, 0);
    EXPECT_LT(CurrentIndex, 6);
}

TEST_F(PlayOrder, TheEndOfATrackPlaysTheNextThroughTheWindow) {
    auto window = std::make_unique<ApplicationWindow>(CreateSdlWindow());
    std::string error;
    ASSERT_TRUE(window->Window.Create("Zeplo", 240, 320, false, error)) << error;
    MainWindow = window.get();
    const std::unique_ptr<PlayQueue> queue = CreatePlayQueue();
    Parts.Queue = queue.get();

    StartFromFileList(4); // one second long
    EXPECT_TRUE(window->Queue.TimerRunning(kTimerProgress));
    Message message;
    const uint32_t start = TickCount();
    while (CurrentIndex == 4 && TickCount() - start < 10000) {
        if (window->Queue.GetWithin(message, 50) &&
            (message.message == MSG_ENGINE_STATUS || message.message == MSG_ENGINE_TRACK)) {
            WindowProc(message.message, message.wParam, message.lParam);
        }
    }
    EXPECT_EQ(CurrentIndex, 5);
    EXPECT_TRUE(Playing());
    TogglePause();
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerProgress)) << "no ticks while paused";

    PlayerEngineStop(Player);
    Parts.Queue = nullptr;
    MainWindow = nullptr;
    window->Window.Destroy();
}

// A real window whose engine messages reach the window procedure, as in the running player.
class PlayOrderWindow : public PlayOrder {
protected:
    void SetUp() override {
        PlayOrder::SetUp();
        window = std::make_unique<ApplicationWindow>(CreateSdlWindow());
        std::string error;
        ASSERT_TRUE(window->Window.Create("Zeplo", 240, 320, false, error)) << error;
        MainWindow = window.get();
        queue = CreatePlayQueue();
        Parts.Queue = queue.get();
    }
    void TearDown() override {
        PlayerEngineStop(Player);
        Parts.Queue = nullptr;
        MainWindow = nullptr;
        window->Window.Destroy();
        PlayOrder::TearDown();
    }
    // Hands the engine's status messages to the window procedure for ms, or until done; how many
    // arrived.
    int32_t Pump(
        uint32_t ms, const std::function<bool()>& done = [] { return false; }) {
        int32_t count = 0;
        Message message;
        const uint32_t start = TickCount();
        while (TickCount() - start < ms && !done()) {
            if (window->Queue.GetWithin(message, 10) &&
                (message.message == MSG_ENGINE_STATUS || message.message == MSG_ENGINE_TRACK)) {
                WindowProc(message.message, message.wParam, message.lParam);
                Statuses.push_back(
                    message.message == MSG_ENGINE_TRACK ? -1 : static_cast<int32_t>(message.wParam));
                ++count;
            }
        }
        return count;
    }

    std::vector<int32_t> Statuses; // each status pumped; -1 for the next track heard

    std::unique_ptr<ApplicationWindow> window;
    std::unique_ptr<PlayQueue> queue;
};

// Without a working output the play list must not be run through: playback stops on the track,
// says why, and a play request tries the output again.
TEST_F(PlayOrderWindow, AnOutputThatCannotOpenStopsOnTheTrackAndAPlayRequestTriesAgain) {
    PlayerEngineDestroy(Player);
    Player = PlayerEngine::Create(CreateSdlAudioBackend("nosuchdriver"));
    StartFromFileList(1);
    const int32_t messages = Pump(1000);
    EXPECT_LE(messages, 2) << "Starting and Stopped, once";
    EXPECT_EQ(CurrentIndex, 1);
    EXPECT_EQ(PlayerEngineGetStatus(Player), PlayerStatus::Stopped);
    EXPECT_EQ(AlbumText, u"Stopped: no audio output");
    EXPECT_EQ(Paused, 1);
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerProgress)) << "no stall can move it on";

    TogglePause();
    EXPECT_EQ(Pump(1000), 2) << "tried once more";
    EXPECT_EQ(CurrentIndex, 1);
    EXPECT_EQ(PlayerEngineGetStatus(Player), PlayerStatus::Stopped);
}

// Tracks that never play are passed over, but only a few in a row: then playback stops.
TEST_F(PlayOrderWindow, AFewFailingTracksInARowStopPlaybackInsteadOfCycling) {
    for (const char* name : {"A/a0-broken.mp3", "A/a1-broken.mp3", "A/a2-broken.mp3", "A/a3-broken.mp3"}) {
        std::ofstream(music.Native(name)) << "not audio at all";
    }
    ScanFileList();
    StartFromFileList(0);
    for (int tick = 0; tick < 4 * kFailuresInARow + 4; ++tick) {
        ProgressTick();
    }
    EXPECT_EQ(CurrentIndex, kFailuresInARow - 1);
    EXPECT_EQ(AlbumText, u"Stopped: 3 tracks failed");
    EXPECT_FALSE(window->Queue.TimerRunning(kTimerProgress));
    // A track that plays clears the count: a later failure is passed over again.
    StartFromFileList(4); // a1.mp3, playing
    ASSERT_TRUE(Playing());
    for (int i = 0; i < 300 && PlayerEngineGetPosition(Player) == 0; ++i) {
        SleepMs(10);
    }
    ProgressTick();
    EXPECT_EQ(CurrentIndex, 4);
}

// An album of tracks in one format plays through without the engine stopping between them: the
// engine goes on to the planned track, and the play list, the track list and the texts follow it.
TEST_F(PlayOrderWindow, AnAlbumInOneFormatPlaysOnWithoutStopping) {
    for (const char* name : {"G/g1.mp3", "G/g2.mp3", "G/g3.mp3"}) {
        fs::create_directories(fs::path(music.Native(name)).parent_path());
        fs::copy_file(kFixtures / "mp3/tagged.mp3", music.Native(name)); // one second each
    }
    ListFolder = music.Wide(u"G");
    ScanFileList();
    ASSERT_EQ(FileCount(), 3);
    StartFromFileList(0);
    EXPECT_EQ(PlannedNext, 1);
    Pump(15000, [] { return CurrentIndex == 2; });
    ASSERT_EQ(CurrentIndex, 2);
    EXPECT_EQ(AlbumTrackIndex, 2);
    EXPECT_EQ(DurationSeconds, 1);
    EXPECT_EQ(PlannedNext, 0) << "after the last, the list starts again";
    EXPECT_EQ(Statuses, (std::vector<int32_t>{1, -1, -1})) << "started once, never stopped";
    EXPECT_TRUE(Playing());

    // Shuffle turned on meanwhile: the planned track is chosen again at the next tick.
    Settings.PlayShuffle = 1;
    Settings.RepeatAlbum = 1;
    ProgressTick();
    EXPECT_GE(PlannedNext, 0);
    EXPECT_LT(PlannedNext, 3);
}

} // namespace
} // namespace zeplo
