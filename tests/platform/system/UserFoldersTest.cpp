/*
 * Points HOME and the XDG variables at known places and checks which folders the program derives
 * from them, including the fallbacks for unset, relative or commented-out settings. Each
 * ScopedVariable lasts until the end of its block, so inner blocks try one setting before the next
 * is made. Because the environment belongs to the whole process, these tests must not run in
 * parallel threads. The last test reads the real machine and can therefore check only limits and
 * form.
 */
#include "platform/system/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "platform/system/ScopedVariable.h"
#include "platform/system/SystemInfo.h"

namespace zeplo {
namespace {

using test::ScopedVariable;

// The member order matters: homeVariable_ is built from home_, and is destroyed before it, so HOME
// is restored while the temporary folder still exists.
class UserFoldersTest : public ::testing::Test {
protected:
    std::string Native(const std::u16string& path) { return NativePath(path); }
    test::TempFolder home_;
    ScopedVariable homeVariable_{"HOME", home_.Native().c_str()};
};

TEST_F(UserFoldersTest, BaseFoldersFollowVariablesAndIgnoreRelativeOnes) {
    {
        ScopedVariable config("XDG_CONFIG_HOME", nullptr);
        // A relative path is treated as if the variable were unset.
        ScopedVariable state("XDG_STATE_HOME", "relative/state");
        EXPECT_EQ(Native(ConfigFolder()), home_.Native(".config"));
        EXPECT_EQ(Native(StateFolder()), home_.Native(".local/state"));
    }
    // The slash at the end is dropped from the result.
    ScopedVariable config("XDG_CONFIG_HOME", "/etc/xdg-test/");
    ScopedVariable state("XDG_STATE_HOME", "/var/state");
    EXPECT_EQ(Native(ConfigFolder()), "/etc/xdg-test");
    EXPECT_EQ(Native(StateFolder()), "/var/state");
    EXPECT_EQ(Native(HomeFolder()), home_.Native());
}

TEST_F(UserFoldersTest, MusicFolderFromUserDirs) {
    ScopedVariable config("XDG_CONFIG_HOME", home_.Native("cfg").c_str());
    // The cfg folder does not exist yet, so this has to run before the mkdir below.
    EXPECT_EQ(Native(MusicFolder()), home_.Native("Music")) << "no user-dirs.dirs";

    mkdir(home_.Native("cfg").c_str(), 0700);
    struct Case {
        const char* Line;
        std::string Expected;
    };
    // A relative or commented-out entry falls back to Music in the home folder, and "$HOME/" loses
    // its slash and gives the home folder itself.
    const Case cases[] = {
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"", home_.Native("Musik")},
        {"XDG_MUSIC_DIR=\"/srv/music/\"", "/srv/music"},
        {"  XDG_MUSIC_DIR=\"$HOME/My \\\"Tunes\\\"\"", home_.Native("My \"Tunes\"")},
        {"XDG_MUSIC_DIR=\"$HOME/\"", home_.Native()},
        {"XDG_MUSIC_DIR=\"relative\"", home_.Native("Music")},
        {"# XDG_MUSIC_DIR=\"/commented\"", home_.Native("Music")},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before MusicFolder reads it. Opening it again empties it, which keeps the cases apart.
        std::ofstream(home_.Native("cfg/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                          << c.Line << "\n";
        EXPECT_EQ(Native(MusicFolder()), c.Expected) << c.Line;
    }
}

TEST_F(UserFoldersTest, RuntimeFolderFallsBackToAPrivateFolder) {
    {
        ScopedVariable runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(Native(RuntimeFolder()), "/run/user/4242");
    }
    ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    // The added slash must not turn up doubled in the folder name expected below.
    ScopedVariable temporary("TMPDIR", (home_.Native() + "/").c_str());
    const std::string folder = Native(RuntimeFolder());
    ASSERT_EQ(folder, home_.Native("zeplo-" + std::to_string(getuid())));
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SystemInfoTest, MemoryAndModelText) {
    EXPECT_GT(AvailablePhysicalMemory(), uint64_t{1} << 20);
    const std::u16string model = OemInfoText();
    // The length of 3 is given because the set begins with a null character; without it the view
    // would be empty and the check would find nothing.
    EXPECT_EQ(model.find_first_of(std::u16string_view(u"\0\n\r", 3)), std::u16string::npos);
    if (!model.empty()) {
        EXPECT_NE(model.back(), u' ');
        EXPECT_NE(model.front(), u' ');
    }
}

} // namespace
} // namespace zeplo
