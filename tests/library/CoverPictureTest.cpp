#include "library/CoverPicture.h"

#include "platform/files/TempFolder.h"
#include "shell/ScreenLayout.h"
#include "shell/Skin.h"
#include "ui/SkinFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeplo {
namespace {

namespace fs = std::filesystem;

// Pictures at cover size on a 240-pixel-wide screen: cover600x400.jpg is 240 x 160, baseline.jpg
// (64 x 48) 240 x 180; the skin's default picture is square.
class CoverPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::WriteSolidPng(folder.Native("skin/gfx/pmusic.png"), 100, 100));
        Screen(240, 320);
        fs::create_directories(album);
    }
    void TearDown() override { MainDisplay = nullptr; }
    void Screen(int32_t width, int32_t height) {
        test::SetScreen(display, width, height);
        LoadSkin(folder.Wide(u"skin"));
    }
    void Put(const char* fixture, const char* name) {
        fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/images" / fixture, album / name);
    }
    std::u16string Track() const { return WidePath((album / "01 - Track.mp3").string()); }

    test::TempFolder folder;
    fs::path album = fs::path(folder.Native()) / "Music" / "Album";
    Display display;
};

TEST_F(CoverPicture, CoverJpgBeforeFolderJpg) {
    Put("cover600x400.jpg", "cover.jpg");
    Put("baseline.jpg", "folder.jpg");
    LoadCover(Track());
    EXPECT_TRUE(CoverFound);
    EXPECT_EQ(std::make_pair(CoverImage.Width, CoverImage.Height), std::make_pair(240, 160));
    EXPECT_EQ(std::make_pair(ThumbImage.Width, ThumbImage.Height), std::make_pair(33, 22));
    EXPECT_EQ(ScreenLayout.CoverX, 0);
    EXPECT_EQ(ScreenLayout.CoverY, 320 - 160 - 50);
    EXPECT_EQ(ScreenLayout.ReflectionY, 320 - 50);
    EXPECT_EQ(std::make_pair(ReflectionImage.Width, ReflectionImage.Height), std::make_pair(240, 53));
}

TEST_F(CoverPicture, FolderJpgAlone) {
    Put("baseline.jpg", "folder.jpg");
    LoadCover(Track());
    EXPECT_TRUE(CoverFound);
    EXPECT_EQ(CoverImage.Height, 180);
    EXPECT_EQ(ScreenLayout.CoverY, 90);
}

// Both names in any letter case, as a desktop or another system wrote them: the cover name first,
// the spelling as written before its other cases. Heights tell the pictures apart: 160 is
// cover600x400.jpg, 180 baseline.jpg.
TEST_F(CoverPicture, TheTwoNamesAreFoundInAnyLetterCase) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> Files; // fixture, name
        int32_t Height;
    };
    const Case cases[] = {
        {{{"baseline.jpg", "Folder.jpg"}}, 180},
        {{{"baseline.jpg", "FOLDER.JPG"}}, 180},
        {{{"cover600x400.jpg", "COVER.JPG"}}, 160},
        {{{"baseline.jpg", "folder.jpg"}, {"cover600x400.jpg", "Cover.JPG"}}, 160},
        {{{"cover600x400.jpg", "cover.jpg"}, {"baseline.jpg", "Cover.jpg"}}, 160},
        {{{"baseline.jpg", "Folder.jpg"}, {"cover600x400.jpg", "folder.jpg"}}, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Files.back().second);
        fs::remove_all(album);
        fs::create_directories(album);
        for (const auto& [fixture, name] : c.Files) {
            Put(fixture, name);
        }
        LoadCover(Track());
        EXPECT_TRUE(CoverFound);
        EXPECT_EQ(CoverImage.Height, c.Height);
    }
}

TEST_F(CoverPicture, NeitherOrACorruptPictureShowsTheDefault) {
    for (const char* corrupt : {"", "corrupt-scan.jpg", "truncated.jpg", "not-a-picture.png"}) {
        SCOPED_TRACE(corrupt);
        fs::remove(album / "cover.jpg");
        if (*corrupt != '\0') {
            Put(corrupt, "cover.jpg");
        }
        CoverFound = true;
        LoadCover(Track());
        EXPECT_FALSE(CoverFound);
        // The default picture, 240 x 240, is the one placed and mirrored.
        EXPECT_EQ(ScreenLayout.CoverY, 30);
        EXPECT_EQ(ScreenLayout.ReflectionY, 270);
        EXPECT_EQ(ReflectionImage.Height, 80);
    }
}

// A folder without a picture of its own shows the one inside the track (cover600x400.jpg in an
// ID3v2 tag); the folder's own comes first, and a track whose picture does not decode shows the
// default.
TEST_F(CoverPicture, ThePictureInsideTheTrackWhenTheFolderHasNone) {
    const std::string wav = folder.Native("tone.wav");
    const std::string track = (album / "01 - Track.mp3").string();
    auto embed = [&](const char* fixture) {
        const std::string picture = std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/images/" + fixture;
        return std::system(("ffmpeg -v error -y -i " + wav + " -i " + picture + " -map 0 -map 1 -c:v copy " +
                            "-c:a libmp3lame -metadata:s:v comment='Cover (front)' '" + track + "'")
                               .c_str()) == 0;
    };
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 1 " + wav + " synth 0.2 sine 440").c_str()), 0);
    ASSERT_TRUE(embed("cover600x400.jpg"));
    CoverFound = false;
    LoadCover(Track());
    EXPECT_TRUE(CoverFound);
    EXPECT_EQ(std::make_pair(CoverImage.Width, CoverImage.Height), std::make_pair(240, 160));
    EXPECT_EQ(ThumbImage.Height, 22);
    EXPECT_EQ(ScreenLayout.CoverY, 320 - 160 - 50);

    Put("baseline.jpg", "folder.jpg");
    LoadCover(Track());
    EXPECT_EQ(CoverImage.Height, 180);

    fs::remove(album / "folder.jpg");
    ASSERT_TRUE(embed("corrupt-scan.jpg"));
    LoadCover(Track());
    EXPECT_FALSE(CoverFound);
    EXPECT_EQ(ScreenLayout.CoverY, 30);
}

TEST_F(CoverPicture, ACoverTallerThanTheSpaceAboveTheMarginStartsAtTheTop) {
    Screen(320, 160);
    Put("baseline.jpg", "cover.jpg"); // 160 x 120 in the 160-pixel box, 50 above the bottom: y -10
    LoadCover(Track());
    EXPECT_EQ(ScreenLayout.CoverX, 80);
    EXPECT_EQ(ScreenLayout.CoverY, 0);
    EXPECT_EQ(ScreenLayout.ReflectionY, 120);
}

TEST_F(CoverPicture, FileExistsOnlyForFilesThatOpen) {
    Put("baseline.jpg", "cover.jpg");
    EXPECT_TRUE(FileExists(WidePath((album / "cover.jpg").string())));
    EXPECT_FALSE(FileExists(WidePath((album / "folder.jpg").string())));
}

} // namespace
} // namespace zeplo
