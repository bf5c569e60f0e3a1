#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace zeplo {
namespace {

TEST(CommandLine, TrailingSpaceThenTrailingZAreRemovedOnce) {
    const struct {
        const char16_t* commandLine;
        const char16_t* browse;
    } cases[] = {
        {u"/music/Album", u"/music/Album"},
        {u"/music/AlbumZ", u"/music/Album"},
        {u"/music/Album Z", u"/music/Album "}, // the space is tested before the Z
        {u"/music/AlbumZ ", u"/music/Album"},
        {u"/music/AlbumZZ", u"/music/AlbumZ"},
        {u"/music/Albumz", u"/music/Albumz"},
        {u"/music/Album  ", u"/music/Album "},
        {u" ", u""},
        {u"Z", u""},
    };
    for (const auto& c : cases) {
        std::u16string browse = u"/from/settings";
        ApplyCommandLine(c.commandLine, browse);
        EXPECT_EQ(browse, c.browse);
    }
    std::u16string browse = u"/from/settings";
    ApplyCommandLine(u"", browse);
    EXPECT_EQ(browse, u"/from/settings") << "no command line keeps the saved folder";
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
        SplitStartFolder(browse, list, saved);
        EXPECT_EQ(list, c.folder);
        EXPECT_EQ(browse, c.browse);
        EXPECT_EQ(saved, c.browse);
    }
}

} // namespace
} // namespace zeplo
