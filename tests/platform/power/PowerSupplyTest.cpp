/*
 * Checks how battery charge and line state are read from a tree of supply folders, how kernel
 * uevents are recognised, and how the monitor joins the two. WriteSupplies builds the tree and
 * Uevent builds the datagrams. In the threaded tests a datagram sent on one end of a socket pair
 * makes the monitor read the tree again and pass the status to a callback, which stores it under a
 * mutex for the test to wait on.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/files/TempFolder.h"
#include "platform/power/PowerSupplyMonitor.h"

namespace zeplo {
namespace {

using Supply = std::map<std::string, std::string>; // attribute file -> contents

// Makes one folder per supply and one file per attribute. A second call on the same root
// overwrites the files it names and leaves the others, and a supply without attributes becomes an
// empty folder.
void WriteSupplies(const std::string& root, const std::map<std::string, Supply>& supplies) {
    for (const auto& [name, files] : supplies) {
        const std::filesystem::path folder = std::filesystem::path(root) / name;
        std::filesystem::create_directories(folder);
        for (const auto& [file, contents] : files) {
            std::ofstream(folder / file) << contents;
        }
    }
}

TEST(PowerSupplyTest, ReadsChargeAndLineFromTheSupplyFolders) {
    struct Case {
        const char* what;
        std::map<std::string, Supply> supplies;
        uint8_t percent;
        uint8_t line;
    };
    const Supply battery20 = {{"type", "Battery\n"}, {"capacity", "20\n"}, {"status", "Discharging\n"}};
    // Two batteries of 20 and 60 give (20 + 60) / 2 = 40. A capacity of 150 is limited to 100, but
    // -5 is unknown and not 0. Without a line supply the battery's status decides, and with no
    // status either the line is unknown.
    const std::vector<Case> cases = {
        {"battery and mains offline",
         {{"BAT0", battery20}, {"AC", {{"type", "Mains\n"}, {"online", "0\n"}}}},
         20,
         0},
        {"charging on USB",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "100\n"}}},
          {"usb", {{"type", "USB\n"}, {"online", "1\n"}}}},
         100,
         1},
        {"no supply line: the battery's status decides", {{"BAT0", battery20}}, 20, 0},
        {"charging with no line supply",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "55\n"}, {"status", "Charging\n"}}}},
         55,
         1},
        {"two batteries: their mean",
         {{"BAT0", battery20}, {"BAT1", {{"type", "Battery\n"}, {"capacity", "60\n"}}}},
         40,
         0},
        {"a mouse's battery is not the device's",
         {{"hid-mouse", {{"type", "Battery\n"}, {"scope", "Device\n"}, {"capacity", "3\n"}}},
          {"AC", {{"type", "Mains\n"}, {"online", "1\n"}}}},
         kPowerUnknown,
         1},
        {"capacity beyond 100 is full",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "150"}}}},
         100,
         kPowerUnknown},
        {"garbage and missing files are unknown",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "abc\n"}}},
          {"AC", {{"type", "Mains\n"}, {"online", "yes\n"}}},
          {"empty", {}}},
         kPowerUnknown,
         kPowerUnknown},
        {"a negative capacity is unknown",
         {{"BAT0", {{"type", "Battery\n"}, {"capacity", "-5\n"}}}},
         kPowerUnknown,
         kPowerUnknown},
        {"a desktop without supplies", {}, kPowerUnknown, kPowerUnknown},
    };
    for (const auto& c : cases) {
        // A new root for each case keeps the supplies of one case out of the next.
        test::TempFolder root;
        WriteSupplies(root.Native(), c.supplies);
        const PowerSupplyStatus status = ReadPowerSupply(root.Native());
        EXPECT_EQ(status.batteryPercent, c.percent) << c.what;
        EXPECT_EQ(status.acLine, c.line) << c.what;
    }
    const PowerSupplyStatus missing = ReadPowerSupply("/nonexistent/power_supply");
    EXPECT_EQ(missing.batteryPercent, kPowerUnknown);
    EXPECT_EQ(missing.acLine, kPowerUnknown);
}

// Every part ends in a NUL: header "a" with field "B=1" becomes a, NUL, B=1, NUL. The NUL is added
// as a one-character string because appending the literal "\0" would add nothing.
std::string Uevent(const std::string& header, const std::vector<std::string>& fields) {
    std::string datagram = header;
    for (const auto& field : fields) {
        datagram += std::string(1, '\0') + field;
    }
    return datagram + std::string(1, '\0');
}

TEST(PowerSupplyTest, RecognisesPowerSupplyUevents) {
    EXPECT_TRUE(IsPowerSupplyUevent(
        Uevent("change@/devices/platform/bat/power_supply/BAT0",
               {"ACTION=change", "DEVPATH=/x", "SUBSYSTEM=power_supply", "POWER_SUPPLY_CAPACITY=19"})));
    EXPECT_FALSE(IsPowerSupplyUevent(Uevent("add@/devices/usb1", {"ACTION=add", "SUBSYSTEM=usb"})));
    // The wanted text occurs inside this field but does not start it, so a plain substring search
    // would wrongly accept it.
    EXPECT_FALSE(IsPowerSupplyUevent(Uevent("add@/devices/x", {"NOT_SUBSYSTEM=power_supply"})));
    EXPECT_FALSE(IsPowerSupplyUevent("SUBSYSTEM=power_supply")) << "a header alone has no fields";
    EXPECT_FALSE(IsPowerSupplyUevent(""));
    // The explicit length carries the string past its NUL: 1 + 1 + 21 = 23 bytes. The field lacks
    // its last letter and must not match.
    EXPECT_FALSE(IsPowerSupplyUevent(std::string("x\0SUBSYSTEM=power_suppl", 23)));
}

// The notification thread, fed through a datagram socket as the kernel would feed it.
class PowerMonitorStressTest : public ::testing::Test {
protected:
    // Datagram sockets keep message boundaries, so one send arrives as one uevent. The monitor
    // gets sockets_[0] and the test writes to sockets_[1].
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sockets_), 0); }
    // The stop has to come here: mutex_, changed_ and updates_ are declared after monitor_ and so
    // destroyed before it, while its callback uses them.
    void TearDown() override {
        monitor_.Stop();
        close(sockets_[1]);
    }
    void Send(const std::string& datagram) {
        ASSERT_EQ(send(sockets_[1], datagram.data(), datagram.size(), 0),
                  static_cast<ssize_t>(datagram.size()));
    }
    // The count is checked under the mutex before waiting, so an update that came earlier is not
    // missed. Returns false if five seconds pass without enough updates.
    bool WaitForUpdates(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return updates_.size() >= count; });
    }
    bool Start() {
        return monitor_.StartOnSocket(
            sockets_[0],
            [this](const PowerSupplyStatus& status) {
                std::lock_guard lock(mutex_);
                updates_.push_back(status);
                changed_.notify_all();
            },
            root_.Native());
    }

    test::TempFolder root_;
    int sockets_[2] = {-1, -1};
    PowerSupplyMonitor monitor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PowerSupplyStatus> updates_;
};

TEST_F(PowerMonitorStressTest, EachPowerSupplyUeventDeliversTheStatusReadAfterIt) {
    ASSERT_TRUE(Start());
    const std::string change =
        Uevent("change@/power_supply/BAT0", {"ACTION=change", "SUBSYSTEM=power_supply"});
    // The files are written before the event because the monitor reads them when it arrives.
    // Waiting in each round keeps the value 20 from overwriting 21 before it is read.
    for (int percent : {21, 20}) {
        WriteSupplies(root_.Native(), {{"BAT0", {{"type", "Battery"}, {"capacity", std::to_string(percent)}}},
                                       {"AC", {{"type", "Mains"}, {"online", "0"}}}});
        // Sent ahead of the battery event, so once that event's update is in, this one has been
        // handled too and the exact count of two is conclusive.
        Send(Uevent("add@/devices/usb1", {"SUBSYSTEM=usb"}));
        Send(change);
        ASSERT_TRUE(WaitForUpdates(percent == 21 ? 1 : 2));
    }
    std::lock_guard lock(mutex_);
    ASSERT_EQ(updates_.size(), 2u) << "the USB event brought no update";
    EXPECT_EQ(updates_[0].batteryPercent, 21);
    EXPECT_EQ(updates_[1].batteryPercent, 20);
    EXPECT_EQ(updates_[1].acLine, 0);
}

TEST_F(PowerMonitorStressTest, StopsPromptlyAndStartsOnlyOnce) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(monitor_.Running());
    EXPECT_FALSE(monitor_.Start([](const PowerSupplyStatus&) {})) << "one thread per monitor";
    monitor_.Stop();
    EXPECT_FALSE(monitor_.Running());
    // A stop with no thread running must do no harm; TearDown stops the monitor once more.
    monitor_.Stop();

    // The kernel's own socket: where this machine lets us listen, the thread starts and stops the same way.
    PowerSupplyMonitor kernel;
    // A refusal to open the kernel's socket depends on the machine and does not fail the test.
    if (kernel.Start([](const PowerSupplyStatus&) {})) {
        EXPECT_TRUE(kernel.Running());
        kernel.Stop();
        EXPECT_FALSE(kernel.Running());
    }
}

} // namespace
} // namespace zeplo
