/*
 * Checks registry values that live only in memory, laid over those from the store file. A live
 * value hides the file's value of the same name until it is removed, and saving the hive leaves it
 * out.
 */
#include "platform/registry/ConfigHome.h"

namespace zeplo {
namespace {

using RegistryLiveTest = test::ConfigHomeTest;

constexpr char16_t kKey[] = u"System\\State\\Phone";

TEST_F(RegistryLiveTest, LiveValuesHideTheFilesAndAreNeverWritten) {
    WriteStore("[System\\State\\Phone]\n\"Status\"=dword:4:00000010\n", "machine.reg");
    uint32_t value = 0;
    ASSERT_TRUE(RegistryGetDword(RegistryHive::LocalMachine, kKey, u"Status", &value));
    EXPECT_EQ(value, 0x10u);

    // The outer backslashes and the different case still name the same key and value as kKey and
    // "Status".
    ASSERT_TRUE(RegistrySetLiveDword(RegistryHive::LocalMachine, u"\\system\\state\\phone\\", u"status", 0));
    ASSERT_TRUE(RegistrySetLiveString(RegistryHive::LocalMachine, kKey, u"Current Operator Name", u"Orange"));
    ASSERT_TRUE(RegistryGetDword(RegistryHive::LocalMachine, kKey, u"Status", &value));
    EXPECT_EQ(value, 0u) << "the live value wins";
    char16_t name[130] = {};
    ASSERT_TRUE(RegistryGetString(RegistryHive::LocalMachine, kKey, u"Current Operator Name", name, 130));
    EXPECT_EQ(std::u16string(name), u"Orange");

    // Changing and flushing another key makes the machine file be written, so the absence of
    // "Orange" there means something.
    RegistryKey key;
    ASSERT_EQ(key.Create(RegistryHive::LocalMachine, u"Other"), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"Written", 1), RegistryResult::Success);
    ASSERT_EQ(key.Flush(), RegistryResult::Success);
    EXPECT_EQ(ReadStore("machine.reg").find("Orange"), std::string::npos) << "live values stay in memory";

    RegistryRemoveLiveValue(RegistryHive::LocalMachine, kKey, u"Status");
    ASSERT_TRUE(RegistryGetDword(RegistryHive::LocalMachine, kKey, u"Status", &value));
    EXPECT_EQ(value, 0x10u) << "the file's value shows again";
    // Refused names: an empty part between two backslashes, and a line break in a value name.
    EXPECT_FALSE(RegistrySetLiveDword(RegistryHive::LocalMachine, u"A\\\\B", u"x", 1));
    EXPECT_FALSE(RegistrySetLiveDword(RegistryHive::LocalMachine, kKey, u"a\nb", 1));
}

TEST_F(RegistryLiveTest, LiveKeysExistWithoutAStoreFile) {
    uint32_t value = 0;
    EXPECT_FALSE(RegistryGetDword(RegistryHive::LocalMachine, u"System\\State\\Hardware", u"Wifi", &value));
    // No key is created first; setting the live value is enough to make it readable.
    ASSERT_TRUE(RegistrySetLiveDword(RegistryHive::LocalMachine, u"System\\State\\Hardware", u"Wifi", 2));
    ASSERT_TRUE(RegistryGetDword(RegistryHive::LocalMachine, u"System\\State\\Hardware", u"Wifi", &value));
    EXPECT_EQ(value, 2u);
}

} // namespace
} // namespace zeplo
