/*
 * Checks how a stream of rfkill event records becomes the Bluetooth and Wi-Fi state. Record builds
 * the raw bytes, CreateRfkillStatus reads them from the path it is given, and Values takes the
 * resulting state. The path is a plain file of recorded events, a missing device, or a FIFO that
 * keeps delivering events after Start.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/rfkill.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "platform/files/TempFolder.h"
#include "platform/phonestatus/PhoneStatusSource.h"
#include "support/DbusTestBus.h"

namespace zeplo {
namespace {

// Cuts the struct to its V1 size, so a record has the same bytes when the system header declares a
// longer struct.
std::string Record(uint32_t index, uint8_t type, uint8_t op, bool soft, bool hard) {
    rfkill_event event{};
    event.idx = index;
    event.type = type;
    event.op = op;
    event.soft = soft ? 1 : 0;
    event.hard = hard ? 1 : 0;
    return std::string(reinterpret_cast<const char*>(&event), RFKILL_EVENT_SIZE_V1);
}

PhoneStatusValues Values(const PhoneStatusSource& source) {
    PhoneStatusValues values;
    source.Read(values);
    return values;
}

TEST(RfkillStatusTest, RecordedEventsGiveTheRadiosState) {
    struct Case {
        const char* what;
        std::string records;
        bool bluetooth;
        bool wifi;
    };
    // In the removal case the CHANGE soft-blocks index 1 and the DEL drops index 0, so both radios
    // end up off. In the last case five bytes of the Wi-Fi record are not a whole event, so Wi-Fi
    // stays off.
    const std::vector<Case> cases = {
        {"Wi-Fi on, Bluetooth soft-blocked",
         Record(0, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false, false) +
             Record(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, true, false),
         false, true},
        {"a hard block (the switch) counts as off",
         Record(0, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false, true) +
             Record(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, false, false),
         true, false},
        {"a change and a removal",
         Record(0, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false, false) +
             Record(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, false, false) +
             Record(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_CHANGE, true, false) +
             Record(0, RFKILL_TYPE_WLAN, RFKILL_OP_DEL, false, false),
         false, false},
        {"one of two adapters on is on",
         Record(3, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, true, false) +
             Record(4, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, false, false),
         true, false},
        {"other radios and a cut record change nothing",
         Record(0, RFKILL_TYPE_WWAN, RFKILL_OP_ADD, false, false) +
             Record(1, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false, false).substr(0, 5),
         false, false},
    };
    for (const auto& c : cases) {
        test::TempFolder folder;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the source opens it.
        std::ofstream(folder.Native("rfkill"), std::ios::binary) << c.records;
        auto source = CreateRfkillStatus(folder.Native("rfkill"));
        // The values are read without waiting, so Start must have taken in the recorded events by
        // the time it returns.
        ASSERT_TRUE(source->Start([](uint32_t) {}));
        EXPECT_EQ(Values(*source).bluetoothOn, c.bluetooth) << c.what;
        EXPECT_EQ(Values(*source).wifiOn, c.wifi) << c.what;
    }
}

TEST(RfkillStatusTest, WithoutTheDeviceBothRadiosAreOff) {
    auto source = CreateRfkillStatus("/nonexistent/rfkill");
    EXPECT_FALSE(source->Start([](uint32_t) {}));
    EXPECT_FALSE(Values(*source).bluetoothOn);
    EXPECT_FALSE(Values(*source).wifiOn);

    PhoneStatusSources sources(nullptr, nullptr, "/nonexistent/rfkill");
    sources.Start([](uint32_t) {});
    const PhoneStatusValues values = sources.Snapshot();
    EXPECT_EQ(ChangedStatusFields(values, PhoneStatusValues{}), 0u) << "every feature absent";
}

// Events that arrive while the source runs, through a FIFO standing in for the device.
TEST(RfkillStatusStressTest, ChangesReachTheCallbackAsTheyHappen) {
    test::TempFolder folder;
    const std::string fifo = folder.Native("rfkill");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // On Linux, opening a FIFO for reading and writing does not wait for a peer, and the
    // descriptor keeps a writer present, so the source sees no end of file.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto send = [&](const std::string& records) {
        ASSERT_EQ(write(writer, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    };
    send(Record(0, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, true, false));
    auto source = CreateRfkillStatus(fifo);
    // Atomic because the callback can run on another thread while the test polls.
    std::atomic<uint32_t> changed{0};
    ASSERT_TRUE(source->Start([&](uint32_t fields) { changed |= fields; }));
    EXPECT_FALSE(Values(*source).bluetoothOn);

    send(Record(0, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_CHANGE, false, false));
    // Equality also proves that no other field was reported; the later Wi-Fi check tests one bit
    // because the reports accumulate.
    EXPECT_TRUE(test::WaitUntil([&] { return changed == kStatusBluetooth; }));
    EXPECT_TRUE(Values(*source).bluetoothOn);

    // A record written in two pieces is one event.
    const std::string wifi = Record(1, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false, false);
    send(wifi.substr(0, 3));
    send(wifi.substr(3));
    EXPECT_TRUE(test::WaitUntil([&] { return (changed & kStatusWifi) != 0; }));
    EXPECT_TRUE(Values(*source).wifiOn);
    // An explicit stop is needed: changed is declared after source and so destroyed first, while
    // the callback still refers to it.
    source->Stop();
    close(writer);
}

} // namespace
} // namespace zeplo
