/*
 * Checks how a command line turns into the folder to browse and the file to play, and how a start
 * folder is split into the listed folder and its parent. Names are first cleaned up against a
 * working folder passed in as an argument, then against the process's own. Real entries in a
 * temporary folder then show that what exists on disk, not the look of the name, decides between
 * browsing and playing.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

TEST(CommandLine, FolderIsTakenAsTypedMadeAbsolute) {
    const struct {
        const char16_t* commandLine;
        const char16_t* browse;
    } cases[] = {
        {u"/music/Album", u"/music/Album"},
        {u"/music/Jay-Z", u"/music/Jay-Z"}, // no launcher appends a "Z" here
        {u"/music/Album Z", u"/music/Album Z"},
        {u"/music/Album ", u"/music/Album "}, // a trailing space is part of the name
        {u"/music/Album/", u"/music/Album"},
        {u"/music//Album///", u"/music/Album"},
        {u"/music/./Album/.", u"/music/Album"},
        {u"/music/Rock/../Album", u"/music/Album"},
        {u"/..", u"/"},
        {u"/", u"/"},
        {u"Album", u"/home/user/Album"},
        {u"Jay-Z/", u"/home/user/Jay-Z"},
        {u"./Album", u"/home/user/Album"},
        {u"../other/Album", u"/home/other/Album"},
        {u".", u"/home/user"},
        {u"-", u"/home/user/-"},
    };
    for (const auto& c : cases) {
        // The preset matches no expected result, so a call that leaves browse alone fails its
        // case.
        std::u16string browse = u"/from/settings";
        ApplyCommandLine(c.commandLine, u"/home/user", browse);
        EXPECT_EQ(browse, c.browse) << std::string(c.commandLine,
                                                   c.commandLine + std::u16string(c.commandLine).size());
    }
    std::u16string browse = u"/from/settings";
    ApplyCommandLine(u"", u"/home/user", browse);
    EXPECT_EQ(browse, u"/from/settings") << "no command line keeps the saved folder";
    ApplyCommandLine(u"Album/", u"", browse);
    EXPECT_EQ(browse, u"Album") << "without a working folder the name is tried as it stands";
}

TEST(CommandLine, RelativeFolderResolvesAgainstTheWorkingFolder) {
    std::u16string browse;
    ApplyCommandLine(u"Jay-Z", browse);
    EXPECT_EQ(browse, JoinPath(CurrentFolder(), u"Jay-Z"));
    EXPECT_TRUE(browse.starts_with(u"/"));
}

TEST(CommandLine, AFileOpensItsFolderAndAFolderStaysItself) {
    test::TempFolder folder;
    // The folder carries a music file's extension, so the name alone cannot tell it from a file.
    const std::u16string album = folder.Wide(u"Album.mp3");
    ASSERT_TRUE(CreateFolderTree(JoinPath(album, u"inner")));
    const std::u16string song = JoinPath(album, u"01 - Song.mp3");
    std::FILE* file = std::fopen(folder.Native("Album.mp3/01 - Song.mp3").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Not a byte is written: an empty file is enough to count as the one to play.
    std::fclose(file);

    std::u16string browse;
    std::u16string play;
    ApplyCommandLine(song, browse, &play);
    EXPECT_EQ(browse, album) << "a file gives its folder";
    EXPECT_EQ(play, song) << "and is the one to play";
    // Emptied here so that the song from the call before cannot pass for a result of the next one.
    play.clear();
    ApplyCommandLine(album, browse, &play);
    EXPECT_EQ(browse, album) << "a folder named like a music file is still a folder";
    EXPECT_EQ(play, u"");
    ApplyCommandLine(JoinPath(album, u"missing.mp3"), browse, &play);
    EXPECT_EQ(browse, JoinPath(album, u"missing.mp3")) << "a name that does not exist is tried as typed";
    EXPECT_EQ(play, u"");
    EXPECT_EQ(CommandLinePath(u"Album/../x.mp3"), JoinPath(CurrentFolder(), u"x.mp3"));
    EXPECT_EQ(CommandLinePath(u""), u"");
}

TEST(CommandLine, ListFolderIsTheFolderAndBrowseFolderItsParent) {
    const struct {
        const char16_t* folder;
        const char16_t* browse;
    } cases[] = {
        {u"/music/Rock/Album", u"/music/Rock"},
        {u"/music", u"/"},
        {u"/", u"/"},
        {u"/music/", u"/music"},
        {u"Album", u"Album"}, // no "/" at all: left as it is
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string browse = c.folder;
        std::u16string list;
        std::u16string saved;
        // browse is both input and output: list receives the folder unchanged, while browse and
        // saved get it cut at the last slash. "/music/Rock/Album" gives "/music/Rock", "/music/"
        // loses just its final slash, and "/music" keeps the root's "/".
        SplitStartFolder(browse, list, saved);
        EXPECT_EQ(list, c.folder);
        EXPECT_EQ(browse, c.browse);
        EXPECT_EQ(saved, c.browse);
    }
}

} // namespace
} // namespace zeplo
