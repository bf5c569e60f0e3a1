/*
 * Checks which names count as music, the case-blind order of paths, the folder scans that collect
 * them, and the navigation built on those scans. The FolderTree tests build a small tree in a
 * temporary folder, scan it and compare the paths with the root cut off. Navigation works through
 * globals: BrowseFolder says what to scan, and the results land in FolderEntries and FileEntries.
 * The plug-in test sets InfoEngine and must clear it again, because the music rule depends on
 * whether an engine is there.
 */
#include "library/FolderScan.h"
#include "core/NoCase.h"
#include "engine/EngineApi.h"
#include "engine/PlayerEngine.h"
#include "library/FolderLists.h"
#include "library/LibraryNavigation.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "shell/AppState.h"
#include "shell/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

// Makes the missing parent folders first, since opening a file for writing does not create them.
// The one byte inside is not audio, so a scan that lists the file goes by its name.
void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

// The slash after root stays: with root /t, the path /t/sub/s.mp3 becomes /sub/s.mp3.
std::vector<std::u16string> Relative(const std::vector<std::u16string>& paths, const std::u16string& root) {
    std::vector<std::u16string> out;
    out.reserve(paths.size());
    for (const std::u16string& path : paths) {
        // A path outside root is kept whole, so the comparison shows it.
        out.push_back(path.starts_with(root) ? path.substr(root.size()) : path);
    }
    return out;
}

// Without an engine the built-in formats make the rule.
TEST(MusicFileName, ListsTheBuiltInFormatsInAnyCase) {
    // The dot is required, so mp3 and xmp3 fail while .mp3 passes with nothing before it. Only the
    // last extension counts, which rules out x.mp3.txt.
    const struct {
        const char16_t* name;
        bool music;
    } cases[] = {
        {u"a.MP3", true},  {u"b.Mp2", true}, {u"c.OGG", true},      {u".mp3", true},  {u"d.wav", true},
        {u"e.mp4", false}, {u"mp3", false},  {u"x.mp3.txt", false}, {u"xmp3", false}, {u"f.mp1", false},
        {u"g.oga", false}, {u"", false},     {u"h.flac", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMusicFileName(c.name), c.music)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
}

TEST(CompareNoCase, FoldsAsciiLettersAndSortsStably) {
    EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
    // Without folding, B (0x42) would come before a (0x61) and the sign would turn round.
    EXPECT_GT(CompareNoCase(u"B", u"a"), 0);
    EXPECT_EQ(CompareNoCase(u"ABC", u"abc"), 0);
    // Past the shared prefix, long runs of equal and of differently cased characters.
    EXPECT_EQ(CompareNoCase(u"/music/Album/Track Ten.mp3", u"/music/ALBUM/track ten.MP3"), 0);
    // The differing t and T come before the digits; unfolded, they would decide the compare the
    // other way.
    EXPECT_LT(CompareNoCase(u"/music/album/track 1.mp3", u"/music/album/Track 2.mp3"), 0);
    // Digits compare as characters, not as numbers: the shorter text is a prefix of the longer and
    // so comes first.
    EXPECT_GT(CompareNoCase(u"/music/album/track 10", u"/music/album/track 1"), 0);
    // Only A..Z fold, so the accented capital keeps its own place after every ASCII letter.
    EXPECT_GT(CompareNoCase(u"\u00C9", u"z"), 0);
    // A and a compare equal, so the two may only keep the order they came in. The second list has
    // them the other way round, to show that neither case is preferred.
    std::vector<std::u16string> capitalFirst = {u"b", u"A", u"a"};
    SortNoCase(capitalFirst);
    EXPECT_EQ(capitalFirst, (std::vector<std::u16string>{u"A", u"a", u"b"}));
    std::vector<std::u16string> smallFirst = {u"b", u"a", u"A"};
    SortNoCase(smallFirst);
    EXPECT_EQ(smallFirst, (std::vector<std::u16string>{u"a", u"A", u"b"}));
}

// The sort skips what all entries share and settles most compares on a few folded characters; it
// must still give the plain stable sort's order, also where entries end inside those characters,
// differ only in case there, or one is another's prefix.
TEST(SortNoCase, GivesTheOrderOfAStableSortByCompareNoCase) {
    // In the second list the entry /m/ is exactly the prefix all entries share, so nothing of it
    // is left to compare. The last list shares no prefix, and its music note takes two UTF-16
    // units.
    const std::vector<std::vector<std::u16string>> lists = {
        {u"/m/Album 2/b.mp3", u"/m/album 10/A.mp3", u"/m/Album 2/B.mp3", u"/m/Album 1/a.mp3", u"/m/Album"},
        {u"/m/x", u"/m/X", u"/m/xy", u"/m/", u"/m/Xy", u"/m/x/", u"/m/x.mp3", u"/m/x/a"},
        {u"same", u"same", u"SAME", u"sam", u"samE1", u"same1"},
        {u"/a/b c.mp3", u"/a/b/c.mp3", u"/a/b-c.mp3", u"/a/B0.mp3", u"/a/b.mp3"},
        {u"\u00C9t\u00E9", u"\u00E9t\u00E9", u"Ete", u"ete", u"\U0001F3B5", u"z"},
    };
    for (const std::vector<std::u16string>& list : lists) {
        std::vector<std::u16string> expected = list;
        std::stable_sort(
            expected.begin(), expected.end(),
            [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; });
        std::vector<std::u16string> sorted = list;
        SortNoCase(sorted);
        // Compares the exact spelling, so two entries that are equal but for case and have changed
        // places are caught.
        EXPECT_EQ(sorted, expected);
    }
}

TEST(RowLabel, IsTheTextAfterTheLastSlash) {
    EXPECT_EQ(RowLabel(u"/music/album/song.mp3"), u"song.mp3");
    EXPECT_EQ(RowLabel(u"/song.mp3"), u"song.mp3");
    EXPECT_EQ(RowLabel(u"song.mp3"), u"song.mp3");
}

class FolderTree : public ::testing::Test {
protected:
    test::TempFolder temp;
    // Must stay below temp: members are initialised in the order of their declaration, and this
    // one reads the folder's path.
    std::u16string root = temp.Wide();
};

TEST_F(FolderTree, ScanFindsMusicAtAnyDepthButNotInHiddenOrLoopedFolders) {
    for (const char* name : {"a.MP3", "b.Mp2", "c.OGG", "d.wav", "e.mp4", "mp3", "x.mp3.txt", "sub/s.mp3",
                             "sub/deeper/t.ogg", ".hidden/h.mp3", "sub/.secret/i.mp3"}) {
        Touch(temp.Native(name));
    }
    // A folder named like a music file is listed as one and never entered.
    fs::create_directories(temp.Native("dir.mp3"));
    Touch(temp.Native("dir.mp3/inside.mp3"));
    // A name that is not UTF-8 goes through the lossless conversion and back.
    Touch(temp.Native("sub/\xff\xfe.mp3"));
    // A link to the folder above, and one to a sibling: neither is searched a second time.
    fs::create_directory_symlink("..", temp.Native("sub/up"));
    fs::create_directory_symlink(temp.Native("sub/deeper"), temp.Native("again"));

    std::vector<std::u16string> entries;
    const int32_t count = ScanMusicFiles(root, entries);
    EXPECT_EQ(count, static_cast<int32_t>(entries.size()));
    // The walk may reach "deeper" first through either path; it lists t.ogg once either way.
    std::vector<std::u16string> relative = Relative(entries, root);
    // The file may be listed as /sub/deeper/t.ogg or as /again/t.ogg, so it is taken out by its
    // label. The next check then shows that exactly one entry went, neither none nor two.
    std::erase_if(relative, [](const std::u16string& path) { return RowLabel(path) == u"t.ogg"; });
    EXPECT_EQ(relative.size() + 1, entries.size());
    SortNoCase(relative);
    SortNoCase(entries);
    const std::u16string odd = WidePath("/sub/\xff\xfe.mp3");
    EXPECT_EQ(relative, (std::vector<std::u16string>{u"/a.MP3", u"/b.Mp2", u"/c.OGG", u"/d.wav", u"/dir.mp3",
                                                     u"/sub/s.mp3", odd}));
    // The name that is not UTF-8 sorts after the others, so it is the last entry. Turned back into
    // a native path it must give the same bytes, or the file could not be opened.
    EXPECT_EQ(NativePath(entries.back()), temp.Native("sub/\xff\xfe.mp3"));
    EXPECT_TRUE(fs::exists(NativePath(entries.back())));

    std::vector<std::u16string> album;
    // An album scan does not go down into subfolders: sub gives s.mp3 and the odd name, but not
    // deeper/t.ogg.
    EXPECT_EQ(ScanAlbumFiles(root + u"/sub", album), 2);
}

// The scan lists what the engine plays: once the FLAC plug-in is loaded, a FLAC album is music.
TEST_F(FolderTree, ScanListsTheFilesOfTheLoadedPlugins) {
    for (const char* name : {"flac/1.flac", "flac/2.FLAC", "flac/cover.jpg", "flac/notes.txt", "wav/1.wav"}) {
        Touch(temp.Native(name));
    }
    // The plug-in gets a folder of its own, so it is the only one loaded and stays outside the
    // scanned tree.
    test::TempFolder plugins;
    fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / "zeplo-flac.so", plugins.Native("zeplo-flac.so"));
    // With no engine yet, the FLAC files are left out, so their appearance below comes from the
    // plug-in.
    std::vector<std::u16string> before;
    ScanMusicFiles(root, before);
    EXPECT_EQ(Relative(before, root), (std::vector<std::u16string>{u"/wav/1.wav"}));

    InfoEngine = PlayerEngineCreate();
    ASSERT_NE(InfoEngine, nullptr);
    InfoEngine->LoadPlugins(plugins.Wide());
    std::vector<std::u16string> album;
    ScanAlbumFiles(root + u"/flac", album);
    PlayerEngineDestroy(InfoEngine);
    // Left set, the pointer would dangle, and later scans would ask a destroyed engine instead of
    // using the built-in formats.
    InfoEngine = nullptr;
    SortNoCase(album);
    EXPECT_EQ(Relative(album, root), (std::vector<std::u16string>{u"/flac/1.flac", u"/flac/2.FLAC"}));
}

TEST_F(FolderTree, MissingAndUnreadableFoldersGiveNothing) {
    std::vector<std::u16string> entries;
    EXPECT_EQ(ScanMusicFiles(root + u"/gone", entries), 0);
    EXPECT_EQ(ScanAlbumFiles(root + u"/gone", entries), 0);
    EXPECT_FALSE(HasSubfolder(root + u"/gone"));
    Touch(temp.Native("locked/a.mp3"));
    Touch(temp.Native("open/b.mp3"));
    fs::permissions(temp.Native("locked"), fs::perms::none);
    const int32_t count = ScanMusicFiles(root, entries);
    // Access comes back before anything is checked, so that the temporary folder can be removed
    // whatever the checks say.
    fs::permissions(temp.Native("locked"), fs::perms::owner_all);
    if (geteuid() != 0) { // root reads every folder
        EXPECT_EQ(count, 1);
        // A folder that cannot be read is skipped and the walk goes on to its neighbours.
        EXPECT_EQ(Relative(entries, root), (std::vector<std::u16string>{u"/open/b.mp3"}));
    }
}

TEST_F(FolderTree, HasSubfolderSeesOnlyVisibleFolders) {
    fs::create_directories(temp.Native("hidden-only/.git"));
    Touch(temp.Native("files-only/a.mp3"));
    fs::create_directories(temp.Native("visible/inner"));
    EXPECT_FALSE(HasSubfolder(root + u"/hidden-only"));
    EXPECT_FALSE(HasSubfolder(root + u"/files-only"));
    EXPECT_TRUE(HasSubfolder(root + u"/visible"));
    EXPECT_TRUE(HasSubfolder(u"/WINDOWS"));
}

TEST(ScrollLimit, ShortListsDoNotScroll) {
    ScreenMetrics.ScreenHeight = 640;
    ScreenMetrics.LayoutHeight = 320;
    ScreenMetrics.Scale = 2;
    // 640 / 56 - 2 = 9 rows fit.
    const struct {
        int32_t count;
        // Limits are in layout pixels, where a 56-pixel row is 28 high at scale 2, and 160 is half
        // the layout height. Eight rows do not scroll; nine already do, with 160 - 252 = -92.
        int32_t limit;
    } cases[] = {{0, 0}, {8, 0}, {9, 160 - 9 * 28}, {100, 160 - 100 * 28}, {50000, 160 - 50000 * 28}};
    for (const auto& c : cases) {
        EXPECT_EQ(ScrollLimitFor(c.count, 56), c.limit) << c.count;
    }
    // A row height of zero must give no scrolling rather than a division by zero.
    EXPECT_EQ(ScrollLimitFor(100, 0), 0);
}

TEST_F(FolderTree, NavigationMovesBetweenAlbumAndFileLists) {
    ScreenMetrics.ScreenHeight = 320;
    ScreenMetrics.LayoutHeight = 320;
    ScreenMetrics.Scale = 1;
    Touch(temp.Native("B/x.mp3"));
    Touch(temp.Native("a/y.mp3"));
    Touch(temp.Native("a/inner/z.mp3"));
    fs::create_directories(temp.Native(".hidden"));
    BrowseFolder = root;
    ScanFolderList();
    // Entry 0 is the browsed folder in full; the others are its subfolders, each with a leading
    // slash. They sort without regard to case, so a precedes B, and .hidden is left out.
    EXPECT_EQ(FolderEntries, (std::vector<std::u16string>{root, u"/a", u"/B"}));
    EXPECT_EQ(FolderCount(), 3);
    EXPECT_EQ(ListScrollLimit, 0);

    // True means the tap went down a level: /a has a subfolder, so it becomes the browsed folder
    // and the one left is saved.
    EXPECT_TRUE(TapAlbumRow(1));
    EXPECT_EQ(BrowseFolder, root + u"/a");
    EXPECT_EQ(SavedBrowseFolder, root);
    EXPECT_EQ(FolderEntries, (std::vector<std::u16string>{root + u"/a", u"/inner"}));

    // Row 0 stands for the browsed folder itself, so tapping it opens the file list instead of
    // moving down.
    EXPECT_FALSE(TapAlbumRow(0));
    EXPECT_EQ(CurrentView, ViewMode::FileList);
    EXPECT_EQ(ListFolder, root + u"/a");
    // The file list takes in subfolders too, and whole paths are sorted, which puts inner/z.mp3
    // before y.mp3.
    EXPECT_EQ(Relative(FileEntries, root), (std::vector<std::u16string>{u"/a/inner/z.mp3", u"/a/y.mp3"}));
    EXPECT_EQ(FileCount(), 2);

    ReturnToAlbumList();
    EXPECT_EQ(CurrentView, ViewMode::AlbumList);
    // Leaving the file list raises the abort flag, so a drawing pass still at work on its rows can
    // stop.
    EXPECT_EQ(DrawAbort.load(), 1);
    EXPECT_EQ(BrowseFolder, root + u"/a");
    GoUpFolder();
    EXPECT_EQ(BrowseFolder, root);
    // The root has rows 0 to 2, so 3 is the first index past the end; neither it nor a negative
    // row may be used as an index.
    EXPECT_FALSE(TapAlbumRow(3));
    EXPECT_FALSE(TapAlbumRow(-1));
}

// The root already ends in the slash that each entry begins with. Plain joining would give //tmp,
// and cutting /tmp at its last slash would leave an empty path.
TEST(RootFolder, EntriesJoinWithASingleSlash) {
    BrowseFolder.assign(1, u'/'); // assigning the literal trips a false GCC 12 warning
    ScanFolderList();
    ASSERT_GT(FolderCount(), 1);
    EXPECT_EQ(FolderEntries[0], u"/");
    // Zero can mean "not found" because row 0 is the root itself and the search starts at 1.
    int32_t tmp = 0;
    for (int32_t k = 1; k < FolderCount(); ++k) {
        tmp = FolderEntries[k] == u"/tmp" ? k : tmp;
    }
    ASSERT_NE(tmp, 0);
    EXPECT_TRUE(TapAlbumRow(tmp));
    EXPECT_EQ(BrowseFolder, u"/tmp");
    GoUpFolder();
    EXPECT_EQ(BrowseFolder, u"/");
    // Going up from the root must leave it as it is.
    GoUpFolder();
    EXPECT_EQ(BrowseFolder, u"/");
}

} // namespace
} // namespace zeplo
