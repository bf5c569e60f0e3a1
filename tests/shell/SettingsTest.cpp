/*
 * Checks how settings are loaded from the registry's text files, repaired, saved and written to
 * disk, and which replay gain mode follows from them. Tests write a store file, call LoadSettings
 * or Restart, and then look at the program's global records and at the bytes in the file. Those
 * records outlive a single test, so the fixture resets them first. Saving goes through memory:
 * SaveSetting accepts a value at once, and the file follows on FlushSettings or through a writer
 * thread after a delay.
 */
#include "shell/Settings.h"
#include "support/ProgramRecords.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "platform/files/Path.h"
#include "platform/registry/ConfigHome.h"
#include "shell/Folders.h"

namespace zeplo {
namespace {

// Equality covers both type and raw bytes, so the same number stored in one byte and in four bytes
// counts as different.
struct StoredValue {
    RegistryType Type = RegistryType::None;
    std::vector<uint8_t> Data;
    bool operator==(const StoredValue&) const = default;
};

class SettingsTest : public test::ConfigHomeTest {
protected:
    SettingsTest() { ResetProgramRecords(); }
    // The delays apply to the whole process and one test changes them, so they are put back for
    // the next.
    ~SettingsTest() override { SetRegistryWriteDelays(250, 2000); }

    // Starts the program again: a fresh read of the files into default settings.
    bool Restart() {
        RegistryReload();
        // Clearing the records first makes sure that whatever a test sees afterwards came from
        // this load and not from the one before.
        Settings = AppSettings{};
        BrowseFolder.clear();
        return LoadSettings();
    }

    // What the user store's file holds for a value, read from the file afresh.
    std::optional<StoredValue> Stored(const char16_t* name, const char16_t* keyPath = kSettingsKey) {
        RegistryReload();
        RegistryKey key;
        if (key.Open(RegistryHive::CurrentUser, keyPath) != RegistryResult::Success) {
            return std::nullopt;
        }
        StoredValue value;
        uint32_t size = 0;
        // Asks without a buffer first to learn the type and size, then a second time for the
        // bytes.
        if (key.QueryValue(name, &value.Type, nullptr, &size) != RegistryResult::Success) {
            return std::nullopt;
        }
        value.Data.resize(size);
        key.QueryValue(name, nullptr, value.Data.data(), &size);
        RegistryReload();
        return value;
    }

    // Builds the expected bytes with the lowest first: Dword(204, 4) is CC 00 00 00 and Dword(25,
    // 1) is the single byte 19.
    static StoredValue Dword(uint32_t value, uint32_t length) {
        StoredValue stored{RegistryType::Dword, {}};
        for (uint32_t i = 0; i < length; ++i) {
            stored.Data.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return stored;
    }

    // Strings are held as UTF-16, low byte first, with a two-byte terminator, so an empty string
    // is still two bytes and not none.
    static StoredValue Sz(std::u16string_view text) {
        StoredValue stored{RegistryType::Sz, {}};
        for (char16_t c : text) {
            stored.Data.push_back(static_cast<uint8_t>(c));
            stored.Data.push_back(static_cast<uint8_t>(c >> 8));
        }
        stored.Data.insert(stored.Data.end(), {0, 0});
        return stored;
    }

    void WriteSettings(const std::string& values) { WriteStore("[Software\\Nuvik\\Zeplo]\n" + values); }

    void WriteCardProfile(const char* profile, const char* folder) {
        WriteStore(std::string("[System\\StorageManager\\Profiles\\") + profile + "]\n\"Folder\"=sz:\"" +
                       folder + "\"\n",
                   "machine.reg");
    }

    // Holds every value that a load would otherwise add, plus DebugOn, so loading it leaves
    // nothing to repair. The number after dword: is the length in bytes and the digits are
    // hexadecimal: 64 is 100, 0a is 10 and 3c is 60.
    static constexpr char kCompleteSet[] = "\"LastFolder\"=sz:\"/music/Album\"\n"
                                           "\"MusicVolume\"=dword:4:00000064\n"
                                           "\"OffLCD\"=dword:1:0a\n"
                                           "\"ACOffLCD\"=dword:1:3c\n"
                                           "\"RepeatAlbum\"=dword:1:01\n"
                                           "\"PlayShuffle\"=dword:1:01\n"
                                           "\"SafeMode\"=dword:1:01\n"
                                           "\"ReplayGain\"=dword:1:02\n"
                                           "\"DebugOn\"=dword:1:01\n";
};

TEST_F(SettingsTest, FirstStartWritesTheEightValuesAndTheNextStartReadsThemBack) {
    WriteCardProfile("SDMemory", "Storage Card");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(BrowseFolder, u"/Storage Card");

    EXPECT_EQ(Stored(u"LastFolder"), Sz(u"/Storage Card"));
    // The volume is the one number written with four bytes on a first start; the others take one.
    EXPECT_EQ(Stored(u"MusicVolume"), Dword(204, 4));
    EXPECT_EQ(Stored(u"OffLCD"), Dword(25, 1));
    for (const char16_t* name : {u"ACOffLCD", u"RepeatAlbum", u"PlayShuffle", u"SafeMode", u"ReplayGain"}) {
        EXPECT_EQ(Stored(name), Dword(0, 1));
    }
    EXPECT_EQ(Stored(u"DebugOn"), std::nullopt) << "DebugOn is never written";
    EXPECT_EQ(ReadStore().find("\"LastFolder\"") < ReadStore().find("\"MusicVolume\""), true);

    // The next start reads the set back without writing anything.
    const auto modified = std::filesystem::last_write_time(StorePath());
    const std::string before = ReadStore();
    // The file's time is moved back an hour, so that even a rewrite with the same content, or one
    // within the clock's resolution, would be noticed.
    std::filesystem::last_write_time(StorePath(), modified - std::chrono::hours(1));
    ASSERT_TRUE(Restart());
    EXPECT_EQ(BrowseFolder, u"/Storage Card");
    EXPECT_EQ(Settings.MusicVolume, 204u);
    EXPECT_EQ(Settings.OffLCD, 25);
    EXPECT_EQ(ReadStore(), before);
    EXPECT_EQ(std::filesystem::last_write_time(StorePath()), modified - std::chrono::hours(1));
}

TEST_F(SettingsTest, StoredValuesAreReadInBothWidths) {
    WriteSettings(kCompleteSet);
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(BrowseFolder, u"/music/Album");
    EXPECT_EQ(Settings.MusicVolume, 100u);
    EXPECT_EQ(Settings.OffLCD, 10);
    EXPECT_EQ(Settings.ACOffLCD, 60);
    EXPECT_EQ(Settings.RepeatAlbum, 1);
    EXPECT_EQ(Settings.PlayShuffle, 1);
    EXPECT_EQ(Settings.SafeMode, 1);
    EXPECT_EQ(Settings.ReplayGain, 2);
    EXPECT_EQ(Settings.DebugOn, 1);

    // As a registry editor writes them: plain 4-byte DWORDs; only the lowest byte counts.
    WriteSettings("\"OffLCD\"=dword:0000000a\n\"ACOffLCD\"=dword:2:0105\n\"RepeatAlbum\"=dword:00000100\n");
    Restart();
    EXPECT_EQ(Settings.OffLCD, 10);
    EXPECT_EQ(Settings.ACOffLCD, 5);
    EXPECT_EQ(Settings.RepeatAlbum, 0);
    EXPECT_EQ(Stored(u"OffLCD"), Dword(10, 4)) << "a readable value is left as it is";
}

TEST_F(SettingsTest, MissingOrUnreadableValuesAreRepairedWithDefaults) {
    WriteSettings("\"LastFolder\"=sz:\"/music\"\n"
                  "\"OffLCD\"=sz:\"ten\"\n"                 // wrong type
                  "\"ACOffLCD\"=hex(4):\n"                  // a DWORD without data
                  "\"PlayShuffle\"=hex(4):01,00,00,00,00\n" // too long
                  "\"SafeMode\"=dword:1:01\n"
                  "\"DebugOn\"=sz:\"yes\"\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings.MusicVolume, 204u);
    EXPECT_EQ(Settings.OffLCD, 25);
    EXPECT_EQ(Settings.PlayShuffle, 0);
    EXPECT_EQ(Settings.SafeMode, 1);
    EXPECT_EQ(Settings.DebugOn, 0);

    // Repairs use the same widths as a first start, four bytes for the volume and one for the
    // rest. SafeMode was readable and keeps its 1.
    EXPECT_EQ(Stored(u"MusicVolume"), Dword(204, 4));
    EXPECT_EQ(Stored(u"OffLCD"), Dword(25, 1));
    EXPECT_EQ(Stored(u"ACOffLCD"), Dword(0, 1));
    EXPECT_EQ(Stored(u"RepeatAlbum"), Dword(0, 1));
    EXPECT_EQ(Stored(u"PlayShuffle"), Dword(0, 1));
    EXPECT_EQ(Stored(u"SafeMode"), Dword(1, 1));
    EXPECT_EQ(Stored(u"DebugOn"), (StoredValue{RegistryType::Sz, Sz(u"yes").Data})) << "never written back";
}

TEST_F(SettingsTest, LastFolderFallsBackToTheCardFolderWithoutWritingIt) {
    WriteCardProfile("SDMMC", "SD Card");
    struct Case {
        const char* Label;
        const char* Line;
        std::optional<StoredValue> Kept;
    };
    // Kept is what must still be in the file after the load. Unlike the other settings, an
    // unusable LastFolder is replaced in memory only. The lone byte 2f is half a UTF-16 unit, and
    // the last row passes its length because the text starts with a NUL.
    const Case cases[] = {
        {"empty", "\"LastFolder\"=sz:\"\"", Sz(u"")},
        {"missing", "", std::nullopt},
        {"not a string", "\"LastFolder\"=dword:4:00000001", Dword(1, 4)},
        {"cut short", "\"LastFolder\"=hex(1):2f", StoredValue{RegistryType::Sz, {0x2f}}},
        {"empty before a NUL", "\"LastFolder\"=sz:\"\\0/x\"", Sz(std::u16string(u"\0/x", 3))},
    };
    for (const Case& c : cases) {
        WriteSettings(std::string(c.Line) + "\n");
        Restart();
        EXPECT_EQ(BrowseFolder, u"/SD Card") << c.Label;
        EXPECT_EQ(Stored(u"LastFolder"), c.Kept) << c.Label;
    }
}

TEST_F(SettingsTest, LongLastFolderComesBack) {
    std::u16string folder = u"/media/card";
    while (folder.size() < 200) {
        folder += u"/a rather long folder name";
    }
    // The loop overshoots, so the text is cut back to exactly 200 characters.
    folder.resize(200);
    WriteSettings(kCompleteSet);
    ASSERT_TRUE(LoadSettings());
    // SaveLastFolder takes the folder from ListFolder, whereas a load puts it into BrowseFolder;
    // the test follows the value across both.
    ListFolder = folder;
    ASSERT_TRUE(SaveLastFolder());
    FlushSettings();
    EXPECT_EQ(Stored(u"LastFolder"), Sz(folder));
    Restart();
    EXPECT_EQ(BrowseFolder, folder);
}

TEST_F(SettingsTest, StorageCardChain) {
    const std::u16string music = JoinPath(WidePath(home_.Native()), u"Music");
    EXPECT_EQ(StorageCardFolder(), music) << "no profile";

    // The SDMemory profile is asked first, but its empty name passes the search on to SDMMC.
    WriteStore("[System\\StorageManager\\Profiles\\SDMemory]\n\"Folder\"=sz:\"\"\n"
               "[System\\StorageManager\\Profiles\\SDMMC]\n\"Folder\"=sz:\"SDMMC Card\"\n",
               "machine.reg");
    RegistryReload();
    EXPECT_EQ(StorageCardFolder(), u"/SDMMC Card") << "an empty folder name is no card";

    // This replaces the whole machine file, so the SDMMC profile from the step before is gone as
    // well.
    WriteCardProfile("SDMemory", "/media/sd");
    RegistryReload();
    EXPECT_EQ(StorageCardFolder(), u"/media/sd") << "an absolute name gets no second slash";

    std::filesystem::create_directories(config_.Native());
    std::ofstream(config_.Native("user-dirs.dirs")) << "XDG_MUSIC_DIR=\"$HOME/Musique\"\n";
    // With no card profile left, the music folder from user-dirs.dirs decides, with $HOME replaced
    // by the home folder. Without that file the answer was Music, as at the start.
    WriteStore("", "machine.reg");
    RegistryReload();
    EXPECT_EQ(StorageCardFolder(), JoinPath(WidePath(home_.Native()), u"Musique"));
    EXPECT_FALSE(std::filesystem::exists(home_.Native("Musique"))) << "not created";
}

TEST_F(SettingsTest, WritersStoreFourByteValues) {
    ASSERT_TRUE(LoadSettings());
    ASSERT_TRUE(SaveSetting(u"RepeatAlbum", 1));
    ASSERT_TRUE(SaveSetting(u"MusicVolume", 150));
    FlushSettings();
    // The first start stored this value in one byte; a save replaces it with four, and the load
    // below must read either width.
    EXPECT_EQ(Stored(u"RepeatAlbum"), Dword(1, 4));
    Restart();
    EXPECT_EQ(Settings.RepeatAlbum, 1);
    EXPECT_EQ(Settings.MusicVolume, 150u);
}

TEST_F(SettingsTest, ValuesEditedByHandWhileRunningSurviveTheNextSave) {
    WriteSettings(kCompleteSet);
    ASSERT_TRUE(LoadSettings());
    // Changes the file behind the running program's back. OffLCD and DebugOn now appear twice, and
    // the later line counts: 5a is 90, not the 10 from the complete set.
    WriteStore("\xEF\xBB\xBF[Software\\Nuvik\\Zeplo]\n" + std::string(kCompleteSet) +
               "\"OffLCD\"=dword:4:0000005a\n\"DebugOn\"=dword:1:00\n");
    // Only the volume is saved, so the write has to merge it into the file as it now stands and
    // not put back the values loaded earlier.
    ASSERT_TRUE(SaveSetting(u"MusicVolume", 99));
    FlushSettings();
    EXPECT_EQ(Stored(u"OffLCD"), Dword(90, 4));
    EXPECT_EQ(Stored(u"DebugOn"), Dword(0, 1));
    EXPECT_EQ(Stored(u"MusicVolume"), Dword(99, 4));
    EXPECT_EQ(Stored(u"LastFolder"), Sz(u"/music/Album"));
    Restart();
    EXPECT_EQ(Settings.OffLCD, 90) << "a file saved with a byte-order mark is read, not moved aside";
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SettingsTest, SavesAreWrittenOffTheCallerNewestValueWinning) {
    WriteSettings(kCompleteSet);
    ASSERT_TRUE(LoadSettings());
    const std::string before = ReadStore();
    // With delays of an hour the writer thread cannot write during the loop, so an unchanged file
    // shows that the saves themselves did not touch it.
    SetRegistryWriteDelays(3600000, 3600000);
    for (uint32_t volume = 0; volume <= 255; ++volume) {
        ASSERT_TRUE(SaveSetting(u"MusicVolume", volume));
    }
    EXPECT_EQ(ReadStore(), before) << "no step of the drag waited for the disk";
    FlushSettings();
    EXPECT_EQ(Stored(u"MusicVolume"), Dword(255, 4));

    // Without the exit's flush the writer thread writes it soon after the last change.
    ASSERT_TRUE(LoadSettings());
    SetRegistryWriteDelays(20, 200);
    ASSERT_TRUE(SaveSetting(u"MusicVolume", 17));
    // Looks every 10 ms for up to about ten seconds, so a slow machine does not fail the test.
    // Hexadecimal 11 is the saved 17.
    for (int i = 0; i < 1000 && ReadStore().find("\"MusicVolume\"=dword:4:00000011") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(ReadStore().find("\"MusicVolume\"=dword:4:00000011"), std::string::npos);
}

TEST_F(SettingsTest, TimeFormatFromTheLockScreen) {
    struct Case {
        const char* Label;
        std::string Store;
        std::u16string Expected;
    };
    // The longest format accepted is 31 characters; with 32 the default is used instead of a
    // shortened text.
    const Case cases[] = {
        {"no key", "", kDefaultTimeFormat},
        {"no value", "[Software\\Nuvik\\Kebra]\n", kDefaultTimeFormat},
        {"set", "[Software\\Nuvik\\Kebra]\n\"TimeFormat\"=sz:\"hh:mm tt\"\n", u"hh:mm tt"},
        {"31 characters", "[Software\\Nuvik\\Kebra]\n\"TimeFormat\"=sz:\"" + std::string(31, 'H') + "\"\n",
         std::u16string(31, u'H')},
        {"too long", "[Software\\Nuvik\\Kebra]\n\"TimeFormat\"=sz:\"" + std::string(32, 'H') + "\"\n",
         kDefaultTimeFormat},
        {"not a string", "[Software\\Nuvik\\Kebra]\n\"TimeFormat\"=dword:4:00000001\n", kDefaultTimeFormat},
    };
    for (const Case& c : cases) {
        WriteStore("[Software\\Nuvik\\Zeplo]\n" + std::string(kCompleteSet) + c.Store);
        // A load that merely skipped a missing or unusable value would leave this text standing,
        // so the default has to be assigned each time.
        TimeFormat = u"stale";
        Restart();
        EXPECT_EQ(TimeFormat, c.Expected) << c.Label;
    }
    // Both searches find the same position only if the unusable value still follows its key
    // directly, as the last row wrote it.
    EXPECT_EQ(ReadStore().find("Kebra]\n\"TimeFormat\"=dword"), ReadStore().find("Kebra]"))
        << "never written";
}

TEST_F(SettingsTest, GarbageStoreIsMovedAsideAndAFreshCompleteFileWritten) {
    WriteStore("\x01\x02 not a store at all\n");
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings.MusicVolume, 204u);
    EXPECT_EQ(Settings.OffLCD, 25);
    EXPECT_EQ(Stored(u"MusicVolume"), Dword(204, 4));
    EXPECT_EQ(Stored(u"SafeMode"), Dword(0, 1));
    // Counts the files set aside by their name prefix; adding a bool adds 0 or 1. Exactly one must
    // exist, matched by one report.
    size_t broken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(config_.Native("zeplo"))) {
        broken += entry.path().filename().string().starts_with("user.reg.broken-");
    }
    EXPECT_EQ(broken, 1u);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(SettingsTest, UnusableStoreGivesDefaultsAndWritesNothing) {
    // A folder now stands where the store file belongs, and the entry inside keeps it from being
    // removed as an empty one. Reading and writing the store must both fail.
    std::filesystem::create_directories(StorePath() + "/in the way");
    WriteCardProfile("SDMemory", "Card");
    EXPECT_FALSE(LoadSettings());
    // The load reports failure, yet the records are still filled: the card's folder comes from the
    // machine file, the rest from the defaults.
    EXPECT_EQ(BrowseFolder, u"/Card");
    EXPECT_EQ(Settings.MusicVolume, 204u);
    EXPECT_EQ(TimeFormat, kDefaultTimeFormat);
    EXPECT_FALSE(SaveSetting(u"RepeatAlbum", 1));
    EXPECT_TRUE(std::filesystem::is_directory(StorePath()));
}

} // namespace
} // namespace zeplo

namespace zeplo {
namespace {

// The album's gain only while the albums play in order; a value the setting does not know is off.
TEST(ReplayGainSetting, TheModeFollowsThePlayOrder) {
    struct Case {
        uint8_t Setting;
        uint8_t Shuffle;
        ReplayGainMode Mode;
    };
    // Shuffle matters for setting 2 alone, where it turns Album into Track. The row with 7 stands
    // for a value outside the known range.
    for (const Case& c :
         {Case{0, 0, ReplayGainMode::Off}, Case{0, 1, ReplayGainMode::Off}, Case{1, 0, ReplayGainMode::Track},
          Case{1, 1, ReplayGainMode::Track}, Case{2, 0, ReplayGainMode::Album},
          Case{2, 1, ReplayGainMode::Track}, Case{7, 0, ReplayGainMode::Off}}) {
        AppSettings settings;
        settings.ReplayGain = c.Setting;
        settings.PlayShuffle = c.Shuffle;
        EXPECT_EQ(ReplayGainModeOf(settings), c.Mode) << int{c.Setting} << " " << int{c.Shuffle};
    }
}

} // namespace
} // namespace zeplo
