/*
 * Checks how seconds become a time text and how a track gets its title, from its tags or else from
 * its path. The loaders write their results to global texts, which the tests read after each call.
 * The fixture opens a copied sound file in an engine first, then passes that engine and the same
 * path to the loaders.
 */
#include "library/TrackTexts.h"

#include "engine/EngineApi.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

TEST(TrackTexts, FormatTimeInMinutesAndSeconds) {
    // The sign needs its own handling: -59 has zero whole minutes, so the minute number alone
    // would lose the minus. Minutes run on past an hour, as 7260 / 60 gives 121.
    const std::pair<int32_t, const char16_t*> cases[] = {
        {75, u"1:15"},   {5, u"0:05"},      {-75, u"-1:15"},  {-59, u"-0:59"}, {0, u"0:00"},
        {600, u"10:00"}, {-600, u"-10:00"}, {3599, u"59:59"}, {-9, u"-0:09"},  {7260, u"121:00"},
    };
    for (const auto& [seconds, text] : cases) {
        FormatTime(seconds);
        EXPECT_EQ(TimeText, text) << seconds;
    }
}

TEST(TrackTexts, TitleFromThePath) {
    // Only a dot after the last separator starts an extension, so a.b/Track stays Track, and only
    // the last extension goes. Titles are cut at 254 characters.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/Music/Album/07 - Song.mp3", u"07 - Song"},
        {u"/Song.mp3", u""}, // the root's separator is not searched
        {u"/Music/Song.flac", u"Song"},
        {u"/Music/Song.mp3.ogg", u"Song.mp3"},
        {u"/Music/No Extension", u"No Extension"},
        {u"/Music/a.b/Track", u"Track"},
        {u"", u""},
        {u"/Music/" + std::u16string(300, u'x') + u".mp3", std::u16string(254, u'x')},
    };
    for (const auto& [path, title] : cases) {
        EXPECT_EQ(TitleFromPath(path), title) << std::string(path.begin(), path.end()).substr(0, 40);
    }
}

class TrackInfoTexts : public ::testing::Test {
protected:
    void SetUp() override { engine = PlayerEngineCreate(); }
    void TearDown() override { PlayerEngineDestroy(engine); }
    // A fixture copied under folder/Music/Album with the given name, and opened.
    std::u16string Open(const char* fixture, const std::string& name) {
        const fs::path target = fs::path(folder.Native()) / "Music" / "Album" / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures" / fixture, target);
        const std::u16string path = WidePath(target.string());
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must
        // return the path.
        EXPECT_NE(PlayerEngineOpen(engine, path), 0);
        return path;
    }

    test::TempFolder folder;
    PlayerEngine* engine = nullptr;
};

TEST_F(TrackInfoTexts, TagsWhenThereAreSomeElseTheFileName) {
    const std::u16string tagged = Open("audio/tone.ogg", "01 - Tone.ogg");
    ASSERT_TRUE(LoadTrackInfo(engine, tagged));
    EXPECT_EQ(TitleText, u"Ogg Tone");
    ASSERT_TRUE(LoadRowTitle(engine, tagged));
    EXPECT_EQ(RowTitle, u"Ogg Tone");

    // Set beforehand to show that loading an untagged file clears the previous track's artist.
    ArtistText = u"stale";
    const std::u16string untagged = Open("mp3/mono.mp3", "07 - Song.mp3");
    ASSERT_TRUE(LoadTrackInfo(engine, untagged));
    EXPECT_EQ(TitleText, u"07 - Song");
    EXPECT_EQ(ArtistText, u"");
    EXPECT_EQ(AlbumText, u"");
    ASSERT_TRUE(LoadRowTitle(engine, untagged));
    EXPECT_EQ(RowTitle, u"07 - Song");
}

TEST_F(TrackInfoTexts, WithoutAnEngineTheTextsAreEmpty) {
    // Old values show that a failed load empties the texts rather than leaving them.
    TitleText = u"old";
    RowTitle = u"old";
    EXPECT_FALSE(LoadTrackInfo(nullptr, u"/Music/Album/07 - Song.mp3"));
    EXPECT_FALSE(LoadRowTitle(nullptr, u"/Music/Album/07 - Song.mp3"));
    EXPECT_EQ(TitleText, u"");
    EXPECT_EQ(RowTitle, u"");
}

} // namespace
} // namespace zeplo
