/*
 * Runs the phone status sources against mock services on a private D-Bus. A test starts a mock,
 * opens one source on the bus, changes a property of the mock and waits in Reported until the
 * source's callback has named the changed fields; then it reads the values. The callback only
 * collects bits in changed_, which Reported empties, so each change is waited for before the next
 * one that sets the same field. Stopping a mock shows what a source reports when its service goes
 * away.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/dbus/DbusConnection.h"
#include "platform/phonestatus/PhoneStatusSource.h"
#include "support/DbusTestBus.h"

namespace zeplo {
namespace {

const std::string kMm = "org.freedesktop.ModemManager1";
const std::string kModem = "/org/freedesktop/ModemManager1/Modem/0";
const std::string kModemInterface = "org.freedesktop.ModemManager1.Modem";
const std::string k3gpp = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
// The interface through which python-dbusmock lets a test steer its mock objects.
const std::string kMock = "org.freedesktop.DBus.Mock";

using Properties = std::map<std::string, sdbus::Variant>;
using Methods = std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>;

// A private bus, one source on it, and what its callback reported.
class DbusStatusStressTest : public ::testing::Test {
protected:
    // The factory is a parameter, so the ModemManager, BlueZ and NetworkManager tests share this
    // fixture. The mock is started before this call, so that the source finds its service at once.
    void Open(std::unique_ptr<PhoneStatusSource> (*create)(DbusConnection&)) {
        connection_ = DbusConnection::OpenAddress(bus_.Address());
        ASSERT_NE(connection_, nullptr);
        source_ = create(*connection_);
        // Bits are added, not assigned, so reports that come in one after the other are not lost
        // before the test looks.
        ASSERT_TRUE(source_->Start([this](uint32_t fields) { changed_ |= fields; }));
    }
    void TearDown() override {
        // The source goes first: it was made on the connection, and its callback writes to
        // changed_, which still exists at this point.
        source_.reset();
        connection_.reset();
    }
    PhoneStatusValues Values() const {
        PhoneStatusValues values;
        source_->Read(values);
        return values;
    }
    // Waits for a report of these fields and takes it.
    bool Reported(uint32_t fields) {
        // All the asked bits have to be there, but they may come from several reports.
        const bool seen = test::WaitUntil([&] { return (changed_ & fields) == fields; });
        // Clears the other bits as well, so a field reported in the meantime cannot be waited for
        // afterwards.
        changed_ = 0;
        return seen;
    }

    test::PrivateBus bus_;
    std::unique_ptr<DbusConnection> connection_;
    std::unique_ptr<PhoneStatusSource> source_;
    std::atomic<uint32_t> changed_{0};
};

TEST_F(DbusStatusStressTest, ModemManagerGivesRadioOperatorAndSignal) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Open(CreateModemManagerStatus);
    EXPECT_FALSE(Values().hasOperator) << "registered nowhere yet";

    ASSERT_TRUE(
        bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", sdbus::Variant(std::string("Telekom.de"))));
    ASSERT_TRUE(Reported(kStatusOperator));
    EXPECT_TRUE(Values().hasOperator);
    EXPECT_EQ(Values().operatorName, u"Telekom.de");

    // Each value differs from the one before, so each has to bring its own report.
    for (uint32_t quality : {100u, 50u, 16u}) {
        ASSERT_TRUE(bus_.SetProperty(kMm, kModem, kModemInterface, "SignalQuality",
                                     sdbus::Variant(sdbus::Struct<uint32_t, bool>(quality, true))));
        ASSERT_TRUE(Reported(kStatusSignal));
        EXPECT_EQ(Values().signalQuality, quality);
    }

    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, kModemInterface, "PowerState", sdbus::Variant(uint32_t{2})));
    ASSERT_TRUE(Reported(kStatusRadio));
    EXPECT_TRUE(Values().radioOff) << "low power is flight mode";

    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", sdbus::Variant(std::string(1000, 'x'))));
    ASSERT_TRUE(Reported(kStatusOperator));
    // The 1000 letters are cut to the limit, which counts UTF-16 units.
    EXPECT_EQ(Values().operatorName.size(), kOperatorNameMaxUnits);

    // Values of the wrong types count as missing.
    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", sdbus::Variant(int32_t{7})));
    ASSERT_TRUE(
        bus_.SetProperty(kMm, kModem, kModemInterface, "PowerState", sdbus::Variant(std::string("low"))));
    ASSERT_TRUE(
        bus_.SetProperty(kMm, kModem, kModemInterface, "SignalQuality", sdbus::Variant(uint32_t{80})));
    // One wait covers the three changes above, whose bits add up in changed_.
    ASSERT_TRUE(Reported(kStatusOperator | kStatusRadio | kStatusSignal));
    EXPECT_FALSE(Values().hasOperator);
    EXPECT_FALSE(Values().radioOff);
    // The property is a pair, so a bare 80 is not taken as the quality and the value falls back to
    // 0.
    EXPECT_EQ(Values().signalQuality, 0u);
}

// A modem announces much that the status line does not show (its state, its registration, signals of
// its other interfaces): none of it is read again; a change of what it shows is.
TEST_F(DbusStatusStressTest, SignalsOfWhatIsNotShownCostNoReading) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Open(CreateModemManagerStatus);
    // Counts the readings from outside: the mock logs the calls it gets, and GetManagedObjects is
    // the call that fetches the modem's objects.
    const auto reads = [&] {
        std::vector<sdbus::Struct<uint64_t, std::vector<sdbus::Variant>>> calls;
        bus_.CallFor(&calls, kMm, "/org/freedesktop/ModemManager1", kMock, "GetMethodCalls",
                     std::string("GetManagedObjects"));
        return calls.size();
    };
    const size_t before = reads();
    for (int32_t i = 0; i < 100; ++i) {
        // Runs through 8, 9 and 10, so that the value changes every time and is not a mere
        // repetition.
        ASSERT_TRUE(
            bus_.SetProperty(kMm, kModem, kModemInterface, "State", sdbus::Variant(int32_t{8 + i % 3})));
        ASSERT_TRUE(
            bus_.SetProperty(kMm, kModem, k3gpp, "RegistrationState", sdbus::Variant(uint32_t(i % 5))));
    }
    // The only change that is shown comes last. D-Bus keeps the order of one sender's messages, so
    // its report means that the 200 signals before it have been received as well.
    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, kModemInterface, "SignalQuality",
                                 sdbus::Variant(sdbus::Struct<uint32_t, bool>(60u, true))));
    ASSERT_TRUE(Reported(kStatusSignal));
    EXPECT_EQ(Values().signalQuality, 60u);
    // A read or two (for the change shown, and for the modem's own announcement at start, which may
    // come late), not one for each of the 200 signals.
    EXPECT_LE(reads() - before, 2u);
}

TEST_F(DbusStatusStressTest, AModemManagerThatVanishesLeavesTheAbsentFeatureAndReturns) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Open(CreateModemManagerStatus);
    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", sdbus::Variant(std::string("Orange"))));
    ASSERT_TRUE(Reported(kStatusOperator));

    ASSERT_TRUE(bus_.StopService(kMm));
    // No property was changed here: the loss of the service alone has to be reported.
    ASSERT_TRUE(Reported(kStatusOperator));
    EXPECT_FALSE(Values().hasOperator);

    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    // The new mock knows nothing of the old one's values, so the operator has to be set again.
    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", sdbus::Variant(std::string("Orange"))));
    ASSERT_TRUE(Reported(kStatusOperator));
    EXPECT_EQ(Values().operatorName, u"Orange");
}

TEST_F(DbusStatusStressTest, BluezAudioNeedsAConnectedDeviceWithATransport) {
    const std::string bluez = "org.bluez";
    ASSERT_TRUE(bus_.StartTemplate(bluez, "bluez5"));
    std::string adapter;
    std::string device;
    // The mock answers with the object path of what it added; the device's path is needed below to
    // tie the transport to it.
    ASSERT_TRUE(bus_.CallFor(&adapter, bluez, "/", "org.bluez.Mock", "AddAdapter", std::string("hci0"),
                             std::string("phone")));
    ASSERT_TRUE(bus_.CallFor(&device, bluez, "/", "org.bluez.Mock", "AddDevice", std::string("hci0"),
                             std::string("11:22:33:44:55:66"), std::string("Headset")));
    Open(CreateBluezStatus);
    const std::string transport = device + "/fd0";
    ASSERT_TRUE(bus_.Call(bluez, "/", kMock, "AddObject", transport, std::string("org.bluez.MediaTransport1"),
                          Properties{{"Device", sdbus::Variant(sdbus::ObjectPath(device))},
                                     {"State", sdbus::Variant(std::string("idle"))}},
                          Methods{}));
    // An active transport is one half of the condition. The device is known but not connected yet.
    ASSERT_TRUE(bus_.SetProperty(bluez, transport, "org.bluez.MediaTransport1", "State",
                                 sdbus::Variant(std::string("active"))));
    // Expects nothing to happen, so it always waits the full 300 ms when it passes.
    EXPECT_FALSE(test::WaitUntil([&] { return Values().bluetoothAudio; }, 300))
        << "the device is not connected";

    ASSERT_TRUE(bus_.Call(bluez, "/", "org.bluez.Mock", "ConnectDevice", std::string("hci0"),
                          std::string("11:22:33:44:55:66")));
    ASSERT_TRUE(Reported(kStatusBluetoothAudio));
    EXPECT_TRUE(Values().bluetoothAudio);

    ASSERT_TRUE(bus_.StopService(bluez));
    // The transport and the connection were never ended one by one; both go with the service.
    ASSERT_TRUE(Reported(kStatusBluetoothAudio));
    EXPECT_FALSE(Values().bluetoothAudio);
}

TEST_F(DbusStatusStressTest, NetworkManagerCountsActivatedConnectionsButLoopback) {
    const std::string nm = "org.freedesktop.NetworkManager";
    ASSERT_TRUE(bus_.StartTemplate(nm, "networkmanager"));
    Open(CreateNetworkManagerStatus);
    EXPECT_EQ(Values().connectionCount, 0u);

    // An active connection object, and the manager's list of them, which the template sends as changed.
    const std::string activeInterface = "org.freedesktop.NetworkManager.Connection.Active";
    const std::string active = "/org/freedesktop/NetworkManager/ActiveConnection/1";
    // State 2 is NetworkManager's value for an activated connection.
    ASSERT_TRUE(bus_.Call(nm, "/org/freedesktop", kMock, "AddObject", active, activeInterface,
                          Properties{{"State", sdbus::Variant(uint32_t{2})},
                                     {"Type", sdbus::Variant(std::string("802-11-wireless"))}},
                          Methods{}));
    // nm appears twice because the service and the interface of its main object have the same
    // name.
    ASSERT_TRUE(bus_.Call(nm, "/org/freedesktop", kMock, "SetProperty",
                          std::string("/org/freedesktop/NetworkManager"), nm,
                          std::string("ActiveConnections"),
                          sdbus::Variant(std::vector<sdbus::ObjectPath>{sdbus::ObjectPath(active)})));
    ASSERT_TRUE(Reported(kStatusConnections));
    EXPECT_EQ(Values().connectionCount, 1u);

    // The list and the state stay as they are; the new type alone takes the connection out of the
    // count.
    ASSERT_TRUE(
        bus_.SetProperty(nm, active, activeInterface, "Type", sdbus::Variant(std::string("loopback"))));
    ASSERT_TRUE(Reported(kStatusConnections));
    EXPECT_EQ(Values().connectionCount, 0u);
}

TEST_F(DbusStatusStressTest, AbsentServicesGiveTheAbsentFeatures) {
    connection_ = DbusConnection::OpenAddress(bus_.Address());
    ASSERT_NE(connection_, nullptr);
    // PhoneStatusSources creates its sources itself, so Open is not used. The bus has no services
    // and the rfkill path does not exist, so there is nothing to read from.
    PhoneStatusSources sources(connection_.get(), connection_.get(), "/nonexistent/rfkill");
    sources.Start([](uint32_t) {});
    // 0 means that no field differs from a default PhoneStatusValues.
    EXPECT_EQ(ChangedStatusFields(sources.Snapshot(), PhoneStatusValues{}), 0u);
    // Stopped before TearDown drops the connection that the sources were given.
    sources.Stop();
}

} // namespace
} // namespace zeplo
