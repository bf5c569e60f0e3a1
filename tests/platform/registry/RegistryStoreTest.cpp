/*
 * Checks the registry's file store from creation to recovery. The tests change values through
 * RegistryKey, flush them, and then inspect the file text or reload and query again. Several put
 * something in the way between load and flush: a hand edit, a broken file, a folder or a symbolic
 * link. They expect the store to merge, move aside or refuse without losing what the file or this
 * run holds.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/ConfigHome.h"
#include "platform/registry/Registry.h"

namespace zeplo {
namespace {

using RegistryStoreTest = test::ConfigHomeTest;
constexpr char16_t kKey[] = u"Software\\Nuvik\\Zeplo";

TEST_F(RegistryStoreTest, CreatedKeysAndValuesPersistWithExactTypesAndLengths) {
    {
        RegistryKey key;
        bool created = false;
        ASSERT_EQ(key.Create(RegistryHive::CurrentUser, kKey, &created), RegistryResult::Success);
        EXPECT_TRUE(created);
        ASSERT_EQ(key.SetString(u"LastFolder", u"/music"), RegistryResult::Success);
        // The last argument is the width in bytes, which the file keeps: 25 in one byte is written
        // as dword:1:19, while 204 with the default width becomes dword:4:000000cc.
        ASSERT_EQ(key.SetDword(u"OffLCD", 25, 1), RegistryResult::Success);
        ASSERT_EQ(key.SetDword(u"MusicVolume", 204), RegistryResult::Success);
        ASSERT_EQ(key.Flush(), RegistryResult::Success);
    }
    // Both searches must give the same offset, so the first section that begins with [Software is
    // the one holding these values, with no section for a parent key ahead of it.
    EXPECT_EQ(
        ReadStore().find("[Software\\Nuvik\\Zeplo]\n\"LastFolder\"=sz:\"/music\"\n\"OffLCD\"=dword:1:19\n"
                         "\"MusicVolume\"=dword:4:000000cc\n"),
        ReadStore().find("[Software"));
    for (const auto& entry : std::filesystem::directory_iterator(config_.Native("zeplo"))) {
        EXPECT_EQ(entry.path().filename(), "user.reg") << "no temporary file is left behind";
    }

    // After the reload the queries below are answered from the file, not from what the first key
    // left in memory.
    RegistryReload();
    RegistryKey key;
    // Starts as true so that the check below proves Create stored false in it.
    bool created = true;
    ASSERT_EQ(key.Create(RegistryHive::CurrentUser, u"software\\NUVIK\\zeplo", &created),
              RegistryResult::Success);
    EXPECT_FALSE(created) << "names compare without regard to case";
    RegistryType type = RegistryType::None;
    uint32_t size = 0;
    // Without a data buffer the query returns only type and size. "/music" has six characters, so
    // the size is (6 + 1) * 2 = 14 bytes.
    ASSERT_EQ(key.QueryValue(u"lastfolder", &type, nullptr, &size), RegistryResult::Success);
    EXPECT_EQ(type, RegistryType::Sz);
    EXPECT_EQ(size, 14u) << "(characters + 1) * 2";
    ASSERT_EQ(key.QueryValue(u"OffLCD", &type, nullptr, &size), RegistryResult::Success);
    EXPECT_EQ(type, RegistryType::Dword);
    EXPECT_EQ(size, 1u) << "a 1-byte DWORD stays 1 byte";
    uint8_t data[4] = {};
    // The size goes in as the buffer's capacity and comes back as the value's length. The data has
    // its low byte first, so data[0] holds 204.
    size = 4;
    ASSERT_EQ(key.QueryValue(u"MusicVolume", &type, data, &size), RegistryResult::Success);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 204);
}

TEST_F(RegistryStoreTest, QueriesBehaveLikeTheSystem) {
    RegistryKey key;
    EXPECT_EQ(key.Open(RegistryHive::CurrentUser, kKey), RegistryResult::NotFound);
    ASSERT_EQ(key.Create(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
    ASSERT_EQ(key.SetString(u"Name", u"abcdef"), RegistryResult::Success);

    // Four units are 8 bytes and "abcdef" needs (6 + 1) * 2 = 14. The x marks would reveal a
    // partial copy.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    uint32_t size = sizeof small;
    EXPECT_EQ(key.QueryValue(u"Name", nullptr, small, &size), RegistryResult::MoreData);
    EXPECT_EQ(size, 14u) << "the size needed";
    EXPECT_EQ(small[0], u'x') << "nothing copied";
    EXPECT_EQ(key.QueryValue(u"Missing", nullptr, nullptr, &size), RegistryResult::NotFound);

    RegistryKey parent;
    EXPECT_EQ(parent.Open(RegistryHive::CurrentUser, u"Software\\Nuvik"), RegistryResult::Success)
        << "a key above an existing one exists";
    bool created = false;
    RegistryKey child;
    ASSERT_EQ(child.Create(RegistryHive::CurrentUser, u"Software", &created), RegistryResult::Success);
    EXPECT_FALSE(created);
    // InvalidName covers an empty part in a key path, a line break in a value name, and also a
    // DWORD width of 5, beyond its four bytes.
    EXPECT_EQ(child.Create(RegistryHive::CurrentUser, u"a\\\\b"), RegistryResult::InvalidName);
    EXPECT_EQ(key.SetString(u"line\nbreak", u"x"), RegistryResult::InvalidName);
    EXPECT_EQ(key.SetDword(u"x", 1, 5), RegistryResult::InvalidName);

    // Seven units hold the six characters and the terminator exactly, so a capacity of six must
    // fail and not cut the text.
    char16_t buffer[7];
    EXPECT_TRUE(RegistryGetString(RegistryHive::CurrentUser, kKey, u"Name", buffer, 7));
    EXPECT_EQ(std::u16string(buffer), u"abcdef");
    EXPECT_FALSE(RegistryGetString(RegistryHive::CurrentUser, kKey, u"Name", buffer, 6)) << "does not fit";
    EXPECT_FALSE(RegistryGetString(RegistryHive::LocalMachine, kKey, u"Name", buffer, 7)) << "other hive";
}

TEST_F(RegistryStoreTest, MachineHiveReadsItsOwnFile) {
    // The digits of dword:2:0102 are read with the most significant byte first, giving 0x0102,
    // which is 258.
    WriteStore(
        "[System\\StorageManager\\Profiles\\SDMemory]\n\"Folder\"=sz:\"Storage Card\"\n\"N\"=dword:2:0102\n",
        "machine.reg");
    char16_t folder[260];
    ASSERT_TRUE(RegistryGetString(RegistryHive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMemory",
                                  u"Folder", folder, 260));
    EXPECT_EQ(std::u16string(folder), u"Storage Card");
    uint32_t number = 0;
    ASSERT_TRUE(RegistryGetDword(RegistryHive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMemory",
                                 u"N", &number));
    EXPECT_EQ(number, 0x0102u);
    EXPECT_FALSE(std::filesystem::exists(StorePath())) << "reading one hive writes nothing";
}

TEST_F(RegistryStoreTest, GarbageFileIsMovedAsideAndReported) {
    WriteStore("this is not a registry file\n");
    RegistryKey key;
    bool created = false;
    // The first use of the hive loads the file, so the garbage is discovered and reported here.
    ASSERT_EQ(key.Create(RegistryHive::CurrentUser, kKey, &created), RegistryResult::Success);
    EXPECT_TRUE(created) << "the run continues with an empty store";
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find(u"moved aside"), std::u16string::npos);

    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(config_.Native("zeplo"))) {
        aside.push_back(entry.path().filename().string());
    }
    // The broken copy is the only file: the key just created exists in memory and nothing has been
    // flushed yet.
    ASSERT_EQ(aside.size(), 1u);
    // Searching backwards from position 0 makes this a prefix test; the rest of the name is left
    // open.
    EXPECT_EQ(aside[0].rfind("user.reg.broken-", 0), 0u);
    EXPECT_EQ(ReadStore(aside[0].c_str()), "this is not a registry file\n");

    ASSERT_EQ(key.SetDword(u"A", 1), RegistryResult::Success);
    ASSERT_EQ(key.Flush(), RegistryResult::Success);
    EXPECT_NE(ReadStore().find("\"A\"=dword:4:00000001"), std::string::npos);
}

TEST_F(RegistryStoreTest, UnreadableFileIsLeftAloneAndNothingIsWritten) {
    // A folder where the file should be: it opens but cannot be read.
    std::filesystem::create_directories(StorePath());
    RegistryKey key;
    // A file that cannot be read is treated differently from one that cannot be parsed: the hive
    // is refused, and nothing is moved aside.
    EXPECT_EQ(key.Create(RegistryHive::CurrentUser, kKey), RegistryResult::Unavailable);
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(StorePath()));
}

TEST_F(RegistryStoreTest, ClosedKeysAreWrittenLaterAndFailedWritesAreReportedAndRetried) {
    {
        // The key goes out of scope without a flush, so its change is still pending until
        // RegistryFlushPending writes it.
        RegistryKey key;
        ASSERT_EQ(key.Create(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
        ASSERT_EQ(key.SetDword(u"V", 7), RegistryResult::Success);
    }
    RegistryFlushPending();
    EXPECT_NE(ReadStore().find("\"V\"=dword:4:00000007"), std::string::npos);

    // Something that cannot be replaced where the temporary file goes: the write fails whole and says so.
    const std::string temporary = StorePath() + ".tmp-" + std::to_string(getpid());
    std::filesystem::create_directories(temporary + "/occupied");
    RegistryKey key;
    ASSERT_EQ(key.Open(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"V", 8), RegistryResult::Success);
    EXPECT_EQ(key.Flush(), RegistryResult::WriteFailed);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find(u"cannot write"), std::u16string::npos);
    EXPECT_NE(ReadStore().find("\"V\"=dword:4:00000007"), std::string::npos) << "the old file stands";

    std::filesystem::remove_all(temporary);
    // V is not set again between the two flushes, so writing 8 now proves that the failed flush
    // kept the change pending.
    EXPECT_EQ(key.Flush(), RegistryResult::Success) << "the change is still there to write";
    EXPECT_NE(ReadStore().find("\"V\"=dword:4:00000008"), std::string::npos);

    // A folder where the file was cannot be read, so it is not replaced.
    std::filesystem::remove(StorePath());
    std::filesystem::create_directories(StorePath() + "/occupied");
    // The hive was loaded long before, yet the flush returns Unavailable: it looks at the file
    // again before replacing it.
    ASSERT_EQ(key.SetDword(u"V", 9), RegistryResult::Success);
    EXPECT_EQ(key.Flush(), RegistryResult::Unavailable);
    EXPECT_TRUE(std::filesystem::exists(StorePath() + "/occupied"));
}

TEST_F(RegistryStoreTest, FlushKeepsWhatAPersonEditedMeanwhile) {
    WriteStore("[Software\\Nuvik\\Zeplo]\n\"Mine\"=dword:4:00000001\n\"Theirs\"=dword:1:19\n"
               "\"Gone\"=dword:1:01\n");
    RegistryKey key;
    ASSERT_EQ(key.Open(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"Mine", 2), RegistryResult::Success);
    // After this flush the run has nothing left to write, so the later merge must carry only
    // changes made from here on.
    ASSERT_EQ(key.Flush(), RegistryResult::Success);

    // Edited by hand: a value changed, one removed, one and a key added, one this run changes again.
    WriteStore("\xEF\xBB\xBF[Software\\Nuvik\\Zeplo]\r\n\"Mine\"=dword:4:00000005\r\n"
               "\"Theirs\"=dword:1:0a\r\n\"Added\"=sz:\"by hand\"\r\n[Other]\r\n\"X\"=dword:1:01\r\n");
    // This is changed on both sides, 5 in the file and 3 here, and the run's value wins. Theirs
    // was loaded as 0x19 but not changed here, so the edited 0x0a, which is 10, must survive.
    ASSERT_EQ(key.SetDword(u"Mine", 3), RegistryResult::Success);
    RegistryKey created;
    ASSERT_EQ(created.Create(RegistryHive::CurrentUser, u"Software\\Nuvik\\New"), RegistryResult::Success);
    // A flush through one key saves the whole hive: the empty key New was created through another
    // object and is found after the reload.
    ASSERT_EQ(key.Flush(), RegistryResult::Success);
    EXPECT_TRUE(Reports().empty()) << "a file with a byte-order mark is valid";

    RegistryReload();
    uint32_t value = 0;
    EXPECT_TRUE(RegistryGetDword(RegistryHive::CurrentUser, kKey, u"Mine", &value));
    EXPECT_EQ(value, 3u) << "this run's change wins over the edit of the same value";
    EXPECT_TRUE(RegistryGetDword(RegistryHive::CurrentUser, kKey, u"Theirs", &value));
    EXPECT_EQ(value, 10u) << "the edit is kept";
    EXPECT_FALSE(RegistryGetDword(RegistryHive::CurrentUser, kKey, u"Gone", &value)) << "stays removed";
    char16_t text[16];
    EXPECT_TRUE(RegistryGetString(RegistryHive::CurrentUser, kKey, u"Added", text, 16));
    EXPECT_TRUE(RegistryGetDword(RegistryHive::CurrentUser, u"Other", u"X", &value));
    RegistryKey newKey;
    EXPECT_EQ(newKey.Open(RegistryHive::CurrentUser, u"Software\\Nuvik\\New"), RegistryResult::Success);
}

TEST_F(RegistryStoreTest, AnEditThatBreaksTheFileIsMovedAsideAtTheNextFlush) {
    RegistryKey key;
    ASSERT_EQ(key.Create(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"A", 1), RegistryResult::Success);
    ASSERT_EQ(key.Flush(), RegistryResult::Success);
    // The oops makes the whole file invalid, so there is no edit to merge with.
    WriteStore("[Software\\Nuvik\\Zeplo]\n\"A\"=dword:oops\n");
    ASSERT_EQ(key.SetDword(u"B", 2), RegistryResult::Success);
    ASSERT_EQ(key.Flush(), RegistryResult::Success);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find(u"moved aside"), std::u16string::npos);
    // A was already saved and has no pending change, yet it is back beside B: the flush writes
    // everything held in memory once the broken file is out of the way.
    EXPECT_NE(ReadStore().find("\"A\"=dword:4:00000001\n\"B\"=dword:4:00000002"), std::string::npos)
        << ReadStore();
}

TEST_F(RegistryStoreTest, ParentKeysTakeValuesAndLinkedFilesStayLinked) {
    std::filesystem::create_directories(config_.Native("dotfiles"));
    std::ofstream(config_.Native("dotfiles/user.reg")) << "[Software\\Nuvik\\Zeplo]\n";
    std::filesystem::create_directories(config_.Native("zeplo"));
    // The link's target is relative to the folder of the link, so it leads to the file in
    // dotfiles.
    std::filesystem::create_symlink("../dotfiles/user.reg", StorePath());

    RegistryKey parent;
    // The file names only the Zeplo key; its parent exists because of the longer path and gets a
    // section of its own once it holds a value.
    ASSERT_EQ(parent.Open(RegistryHive::CurrentUser, u"Software\\Nuvik"), RegistryResult::Success);
    ASSERT_EQ(parent.SetDword(u"P", 3), RegistryResult::Success);
    ASSERT_EQ(parent.Flush(), RegistryResult::Success);

    // Renaming a new file over this path would turn the link into a plain file. ReadStore follows
    // the link, so the next check sees the linked file's text.
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    EXPECT_NE(ReadStore().find("[Software\\Nuvik]\n\"P\"=dword:4:00000003"), std::string::npos)
        << ReadStore();
    RegistryReload();
    uint32_t value = 0;
    EXPECT_TRUE(RegistryGetDword(RegistryHive::CurrentUser, u"Software\\Nuvik", u"P", &value));
    EXPECT_EQ(value, 3u);
}

// The id of a process that has ended (and been reaped), so nothing runs under it for now.
pid_t EndedProcess() {
    const pid_t child = fork();
    // The child leaves with _exit so that it does not run the test program's exit handlers or
    // write its buffered output a second time.
    if (child == 0) {
        _exit(0);
    }
    // Until it is reaped, an ended child keeps its process id and would still look alive to a
    // check by id.
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(RegistryStoreTest, StartRemovesTemporaryFilesOfEndedProcessesOnly) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string live = std::to_string(getpid());
    WriteStore("[Software\\Nuvik\\Zeplo]\n");
    // Only the first name qualifies for removal. The others carry the id of this process, the id 1
    // that is always running, an x before the number, or the name of the other hive's file.
    for (const std::string& name :
         {"user.reg.tmp-" + ended, "user.reg.tmp-" + live, std::string("user.reg.tmp-1"),
          "user.reg.tmp-x" + ended, "machine.reg.tmp-" + ended}) {
        WriteStore("half a save", name.c_str());
    }
    RegistryKey key;
    // Opening the key loads the user hive, and the clean-up happens along with that load.
    ASSERT_EQ(key.Open(RegistryHive::CurrentUser, kKey), RegistryResult::Success);
    EXPECT_FALSE(std::filesystem::exists(StorePath(("user.reg.tmp-" + ended).c_str())));
    for (const std::string& name : {"user.reg.tmp-" + live, std::string("user.reg.tmp-1"),
                                    "user.reg.tmp-x" + ended, "machine.reg.tmp-" + ended}) {
        EXPECT_TRUE(std::filesystem::exists(StorePath(name.c_str()))) << name << " is kept";
    }
}

} // namespace
} // namespace zeplo
