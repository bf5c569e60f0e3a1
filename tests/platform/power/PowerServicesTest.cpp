/*
 * Checks display blanking, the suspend time-outs and the logind sleep lock against surroundings
 * the tests set up themselves. The display tests pick a backend from a target and expect one that
 * is not supported to refuse SwitchOff as well. The time-out test writes registry values in a
 * temporary store and reads them back as seconds. The inhibitor tests talk to a private bus, with
 * or without a logind service on it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/dbus/DbusConnection.h"
#include "platform/files/TempFolder.h"
#include "platform/power/DisplayPower.h"
#include "platform/power/LogindInhibitor.h"
#include "platform/power/SuspendTimeouts.h"
#include "platform/registry/ConfigHome.h"
#include "platform/system/ScopedVariable.h"
#include "support/DbusTestBus.h"

namespace zeplo {
namespace {

TEST(DisplayPowerTest, PicksTheBackendOfTheDisplayPath) {
    test::TempFolder folder;
    const std::string notAFramebuffer = folder.Native("fb0");
    std::ofstream(notAFramebuffer) << "frame";
    struct Case {
        DisplayPowerTarget target;
        const char* name;
    };
    // A true first field selects fbdev even when the path cannot be used. With false the third
    // field decides, and these three names have no way to blank the display.
    for (const auto& c : {Case{{true, notAFramebuffer, ""}, "fbdev"},
                          Case{{true, "/nonexistent/fb9", ""}, "fbdev"}, Case{{false, "", "wayland"}, "none"},
                          Case{{false, "", "kmsdrm"}, "none"}, Case{{false, "", "offscreen"}, "none"}}) {
        auto power = CreateDisplayPower(c.target);
        EXPECT_STREQ(power->Name(), c.name);
        EXPECT_FALSE(power->Supported()) << "a plain file and a missing device cannot blank";
        EXPECT_FALSE(power->SwitchOff());
    }
}

TEST(DisplayPowerTest, X11WithoutAServerIsNotSupported) {
    test::ScopedVariable display("DISPLAY", ":999");
    auto power = CreateDisplayPower({false, "", "x11"});
    // The name follows from the target alone; the missing server shows only in Supported and
    // SwitchOff.
    EXPECT_STREQ(power->Name(), "x11-dpms");
    EXPECT_FALSE(power->Supported());
    EXPECT_FALSE(power->SwitchOff());
}

// Xvfb has no DPMS extension: the server answers, and the backend says "not supported" without an X error
// ending the program.
TEST(DisplayPowerTest, X11ServerWithoutDpmsIsNotSupported) {
    test::ChildProcess server;
    int out = -1;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 1,
    // which the test reads through out.
    ASSERT_TRUE(server.Start(
        {"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x16"}, {}, &out));
    std::string number;
    // The newline ends the number and is not appended: "99\n" gives the display name ":99".
    char c = 0;
    // Xvfb writes its display number once it accepts clients.
    while (test::WaitUntil([&] { return read(out, &c, 1) == 1; }, 10000) && c != '\n') {
        number += c;
    }
    close(out);
    ASSERT_FALSE(number.empty());
    test::ScopedVariable display("DISPLAY", (":" + number).c_str());
    auto power = CreateX11Dpms();
    EXPECT_FALSE(power->Supported());
    EXPECT_FALSE(power->SwitchOff());
}

using SuspendTimeoutsTest = test::ConfigHomeTest;

TEST_F(SuspendTimeoutsTest, ReadsTheMachineStoreWith999ForMissingOrZero) {
    EXPECT_EQ(ReadSuspendTimeouts().batterySeconds, 999u) << "no store at all";
    EXPECT_EQ(ReadSuspendTimeouts().acSeconds, 999u);
    RegistryKey key;
    ASSERT_EQ(key.Create(RegistryHive::LocalMachine, u"System\\CurrentControlSet\\Control\\Power\\Timeouts"),
              RegistryResult::Success);
    // No Flush is called, so ReadSuspendTimeouts has to see values set through an open key in the
    // same process.
    ASSERT_EQ(key.SetDword(u"BattSuspendTimeout", 180), RegistryResult::Success);
    ASSERT_EQ(key.SetDword(u"ACSuspendTimeout", 0), RegistryResult::Success);
    EXPECT_EQ(ReadSuspendTimeouts().batterySeconds, 180u);
    EXPECT_EQ(ReadSuspendTimeouts().acSeconds, 999u) << "zero counts as missing";
    ASSERT_EQ(key.SetDword(u"ACSuspendTimeout", 300), RegistryResult::Success);
    EXPECT_EQ(ReadSuspendTimeouts().acSeconds, 300u);
    // This replaces the DWORD 180 under the same name. The text is not parsed as a number, so the
    // default 999 applies.
    ASSERT_EQ(key.SetString(u"BattSuspendTimeout", u"180"), RegistryResult::Success);
    EXPECT_EQ(ReadSuspendTimeouts().batterySeconds, 999u) << "a string is not a time-out";
}

class LogindInhibitorTest : public ::testing::Test {
protected:
    using Inhibitors =
        std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>>;
    // The entries follow logind's reply: what, who, why, mode, user id and process id. That is why
    // the test finds "block" at index 3.
    Inhibitors List() {
        Inhibitors list;
        bus_.CallFor(&list, "org.freedesktop.login1", "/org/freedesktop/login1",
                     "org.freedesktop.login1.Manager", "ListInhibitors");
        return list;
    }
    test::PrivateBus bus_;
};

TEST_F(LogindInhibitorTest, HoldsOneSleepIdleBlockUntilReleased) {
    ASSERT_TRUE(bus_.StartTemplate("org.freedesktop.login1", "logind"));
    auto connection = DbusConnection::OpenAddress(bus_.Address());
    ASSERT_NE(connection, nullptr);
    {
        // The inner block ends the inhibitor's life, which is the release being tested. The
        // service learns of it asynchronously, hence the wait after the block.
        LogindInhibitor inhibitor;
        ASSERT_TRUE(inhibitor.Acquire(*connection, "Zeplo", "Playing music"));
        EXPECT_TRUE(inhibitor.Acquire(*connection, "Zeplo", "Playing music"))
            << "a second call keeps the first";
        const Inhibitors list = List();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].get<0>(), "sleep:idle");
        EXPECT_EQ(list[0].get<1>(), "Zeplo");
        EXPECT_EQ(list[0].get<3>(), "block");
    }
    EXPECT_TRUE(test::WaitUntil([&] { return List().empty(); })) << "released when its owner goes";
}

TEST_F(LogindInhibitorTest, WithoutLogindNothingIsHeld) {
    // The bus itself answers, so the failure of Acquire comes from the absent logind service.
    auto connection = DbusConnection::OpenAddress(bus_.Address());
    ASSERT_NE(connection, nullptr);
    LogindInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.Acquire(*connection, "Zeplo", "Playing music"));
    EXPECT_FALSE(inhibitor.Held());
}

} // namespace
} // namespace zeplo
