/*
 * Checks folder listing and wildcard matching. The fixture fills a fresh temporary folder with
 * files, a folder and links; List runs FileFind over it, from Open through Next until that returns
 * false, and hands back a sorted vector for comparison as a whole. MatchesPattern is tested
 * separately on a table of names, with no folder involved.
 */
#include "platform/files/FileFind.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "platform/files/TempFolder.h"

namespace zeplo {
namespace {

struct Listed {
    std::u16string Name;
    bool IsDirectory;
    bool IsHidden;
    bool operator==(const Listed&) const = default;
    bool operator<(const Listed& other) const { return Name < other.Name; }
};

std::vector<Listed> List(const std::u16string& folder, const std::u16string& pattern) {
    std::vector<Listed> found;
    FileFind find;
    if (!find.Open(folder, pattern)) {
        // A folder that cannot be opened and one without a match both give an empty list, so the
        // missing-folder test calls Open itself.
        return found;
    }
    FoundFile entry;
    while (find.Next(&entry)) {
        found.push_back({entry.Name, entry.IsDirectory, entry.IsHidden});
    }
    // Makes the result independent of the order in which Next yields entries. Names compare by
    // code unit, so capitals come before small letters: B.MP3 before a.mp3.
    std::sort(found.begin(), found.end());
    return found;
}

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.mp3", "B.MP3", ".hidden.mp3", "c.ogg", "noext"}) {
            std::ofstream(temp_.Native(name)) << "x";
        }
        std::filesystem::create_directory(temp_.Native("Album.mp3"));
        std::filesystem::create_directory_symlink(temp_.Native("Album.mp3"), temp_.Native("link"));
        std::filesystem::create_symlink(temp_.Native("gone"), temp_.Native("broken"));
    }
    test::TempFolder temp_;
};

TEST_F(FileFindTest, PatternSelectsIgnoringCaseAndMarksFoldersAndHiddenNames) {
    const std::vector<Listed> expected = {
        {u".hidden.mp3", false, true},
        {u"Album.mp3", true, false},
        {u"B.MP3", false, false},
        {u"a.mp3", false, false},
    };
    EXPECT_EQ(List(temp_.Wide(), u"*.mp3"), expected);
}

TEST_F(FileFindTest, StarListsEverythingButDotEntriesAndFollowsLinks) {
    const std::vector<Listed> all = List(temp_.Wide(), u"*");
    // Five files, one folder and two links; the entries . and .. would make it ten.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(List(temp_.Wide(), u"*.*"), all) << "*.* also matches names without a dot";
    const auto find = [&](const std::u16string& name) {
        return *std::find_if(all.begin(), all.end(), [&](const Listed& l) { return l.Name == name; });
    };
    // link leads to a folder and counts as one; broken leads nowhere, yet it is still listed, as
    // no folder.
    EXPECT_TRUE(find(u"link").IsDirectory);
    EXPECT_FALSE(find(u"broken").IsDirectory);
}

TEST_F(FileFindTest, MissingFolderCannotBeOpened) {
    FileFind find;
    EXPECT_FALSE(find.Open(temp_.Wide(u"missing"), u"*"));
    FoundFile entry;
    EXPECT_FALSE(find.Next(&entry));
}

TEST(MatchesPatternTest, Wildcards) {
    struct Case {
        const char16_t* Name;
        const char16_t* Pattern;
        bool Matches;
    };
    // The pattern has to cover the whole name, so song.mp3x fails. In a.mp3.mp3 the star must
    // stretch past the first .mp3, and ? needs exactly one character, which song.mp lacks.
    const Case cases[] = {
        {u"song.mp3", u"*.mp3", true},
        {u"song.mp3x", u"*.mp3", false},
        {u"a.mp3.mp3", u"*.mp3", true},
        {u".mp3", u"*.mp3", true},
        {u"song.MP2", u"*.mp?", true},
        {u"song.mp", u"*.mp?", false},
        {u"cover.jpg", u"COVER.JPG", true},
        {u"", u"*", true},
        {u"abc", u"a*b*c*", true},
        {u"\u00C9t\u00E9.ogg", u"*.OGG", true},
        {u"x", u"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.Name, c.Pattern), c.Matches)
            << std::string(c.Pattern, c.Pattern + std::char_traits<char16_t>::length(c.Pattern));
    }
}

} // namespace
} // namespace zeplo
