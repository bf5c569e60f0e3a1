/*
 * Drives the phone status from mock D-Bus services, recorded rfkill events and a temporary
 * registry, and checks the values it leaves in the global StatusValues. A change on the bus
 * reaches the status object, which posts a message to the queue; the test then plays the window
 * procedure and calls the matching update or read method. Results are therefore awaited through
 * Handled and not read straight after a property is set. The services must be started before Make,
 * so that the status finds them at once.
 */
#include "device/PhoneStatus.h"

#include "device/StatusValues.h"
#include "platform/dbus/DbusConnection.h"
#include "platform/registry/ConfigHome.h"
#include "platform/window/MessageQueue.h"
#include "shell/AppMessages.h"
#include "shell/UiStrings.h"
#include "support/DbusTestBus.h"

#include <gtest/gtest.h>
#include <linux/rfkill.h>

#include <fstream>

namespace zeplo {
namespace {

const std::string kMm = "org.freedesktop.ModemManager1";
const std::string kModem = "/org/freedesktop/ModemManager1/Modem/0";
const std::string kModemInterface = "org.freedesktop.ModemManager1.Modem";
const std::string k3gpp = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
const std::string kMock = "org.freedesktop.DBus.Mock";

// Builds one record as the kernel's rfkill device would deliver it. Just the first version's size
// is taken, so the records keep one length and can be written to the file back to back.
std::string RfkillRecord(uint32_t index, uint8_t type, uint8_t op, bool soft) {
    rfkill_event event{};
    event.idx = index;
    event.type = type;
    event.op = op;
    event.soft = soft ? 1 : 0;
    return std::string(reinterpret_cast<const char*>(&event), RFKILL_EVENT_SIZE_V1);
}

// The phone status over a private system bus and a file of recorded rfkill events, with the
// machine store in a temporary configuration folder.
class PhoneStatusTest : public test::ConfigHomeTest {
protected:
    // StatusValues and UiStrings are global and outlive a test, so the fields checked here are put
    // back to known values first.
    void SetUp() override {
        UiStrings.FlightModeText = u"Flight Mode";
        UiStrings.NoServiceText = u"No Service";
        StatusValues.OperatorTextX = 1;
        StatusValues.SignalBars = 0;
        std::fill(std::begin(StatusValues.StatusIcons), std::end(StatusValues.StatusIcons), 0);
    }
    // The status goes while the queue and the bus it works with still exist.
    void TearDown() override { status_.reset(); }

    void Make(bool withBus, const std::string& rfkill = "/nonexistent/rfkill") {
        // One private bus is passed for both connections, so the mocks for the modem, the network
        // and feedbackd can all live on it. Without a bus both are null.
        std::shared_ptr<DbusConnection> bus;
        if (withBus) {
            bus = DbusConnection::OpenAddress(bus_.Address());
            ASSERT_NE(bus, nullptr);
        }
        status_ = CreatePhoneStatus(queue_, bus, bus, rfkill);
    }
    // Handles each message of this kind as the window procedure would, until the check holds; false
    // when no such message brought it within the time-out. Earlier changes may still be queued.
    bool Handled(uint32_t message, const std::function<void(uint64_t)>& handle,
                 const std::function<bool()>& check) {
        Message got;
        // The 5 seconds apply to each wait, so they start anew with every message. Messages of
        // other kinds are taken off the queue and dropped, which matters to a test that would look
        // for them afterwards.
        while (queue_.GetWithin(got, 5000)) {
            if (got.message == message) {
                handle(got.wParam);
                if (check()) {
                    return true;
                }
            }
        }
        return false;
    }
    bool OperatorShown(const std::u16string& text) {
        return Handled(
            MSG_OPERATOR, [this](uint64_t) { status_->UpdateOperator(); },
            [&] { return StatusValues.OperatorText == text; });
    }
    void SetOperatorName(const sdbus::Variant& name) {
        ASSERT_TRUE(bus_.SetProperty(kMm, kModem, k3gpp, "OperatorName", name));
    }

    test::PrivateBus bus_;
    MessageQueue queue_;
    std::unique_ptr<PhoneStatus> status_;
};

TEST_F(PhoneStatusTest, OperatorFlightModeAndNoServiceWithTheirTextPosition) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Make(true);
    status_->UpdateOperator();
    // The status's own texts start at position 1, while an operator's name starts at 21.
    EXPECT_EQ(StatusValues.OperatorText, u"No Service") << "radio on, no operator";
    EXPECT_EQ(StatusValues.OperatorTextX, 1);

    SetOperatorName(sdbus::Variant(std::string("Telekom.de")));
    ASSERT_TRUE(OperatorShown(u"Telekom.de"));
    EXPECT_EQ(StatusValues.OperatorTextX, 21);
    EXPECT_GT(StatusValues.OperatorImage.Width, 0);

    // 2 is ModemManager's low power state. The operator name is still set at this point, so this
    // also shows that flight mode takes precedence over it.
    ASSERT_TRUE(bus_.SetProperty(kMm, kModem, kModemInterface, "PowerState", sdbus::Variant(uint32_t{2})));
    ASSERT_TRUE(OperatorShown(u"Flight Mode"));
    EXPECT_EQ(StatusValues.OperatorTextX, 1);
}

TEST_F(PhoneStatusTest, BadOperatorNamesAndAVanishingModemGiveWhatTheLineCanShow) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Make(true);
    SetOperatorName(sdbus::Variant(std::string(1000, 'x')));
    // 260 bytes hold 130 UTF-16 units, and one of them is the terminator, which leaves 129
    // characters.
    ASSERT_TRUE(OperatorShown(std::u16string(129, u'x'))) << "cut to the line's 260 bytes";
    EXPECT_EQ(StatusValues.OperatorTextX, 21);

    // D-Bus carries only valid UTF-8; control characters and characters beyond the BMP do come.
    SetOperatorName(sdbus::Variant(std::string("O\t2\xF0\x9F\x93\xB6")));
    // The tab becomes a space, while the character beyond the BMP is kept as its surrogate pair.
    ASSERT_TRUE(OperatorShown(u"O 2\U0001F4F6"));

    SetOperatorName(sdbus::Variant(int32_t{7}));
    ASSERT_TRUE(OperatorShown(u"No Service")) << "a name of another type is none";

    SetOperatorName(sdbus::Variant(std::string("Orange")));
    ASSERT_TRUE(OperatorShown(u"Orange"));
    ASSERT_TRUE(bus_.StopService(kMm));
    // A single space, not an empty text and not No Service: with the modem gone there is no radio
    // that could lack a network.
    ASSERT_TRUE(OperatorShown(u" ")) << "the modem went with its service";
    EXPECT_EQ(StatusValues.OperatorTextX, 1);
}

// A machine without a modem has no network to be out of: no operator text at all, with or without
// a system bus.
TEST_F(PhoneStatusTest, WithoutAModemNoOperatorTextIsShown) {
    for (const bool withBus : {false, true}) {
        SCOPED_TRACE(withBus);
        // Put there so that the blank must come from UpdateOperator and not from an untouched
        // field.
        StatusValues.OperatorText = u"stale";
        Make(withBus);
        status_->UpdateOperator();
        EXPECT_EQ(StatusValues.OperatorText, u" ");
        EXPECT_EQ(StatusValues.OperatorTextX, 1);
        EXPECT_EQ(StatusValues.OperatorImage.Width, 0) << "nothing to draw";
        status_.reset();
    }
}

TEST_F(PhoneStatusTest, SignalBarsFromTheModemsQuality) {
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    Make(true);
    // The cases fit one bar for each full 17 of quality: 100 / 17 gives 5, 50 / 17 gives 2, and 16
    // and 17 lie on either side of the first step.
    for (const auto& [quality, bars] : {std::pair{100u, 5}, {50u, 2}, {16u, 0}, {17u, 1}}) {
        ASSERT_TRUE(bus_.SetProperty(kMm, kModem, kModemInterface, "SignalQuality",
                                     sdbus::Variant(sdbus::Struct<uint32_t, bool>(quality, true))));
        // Messages from earlier values may still be queued, so the wait goes on until the one that
        // carries this quality has been handled.
        uint64_t raw = 0;
        ASSERT_TRUE(Handled(
            MSG_SIGNAL_STRENGTH,
            [&](uint64_t wParam) {
                raw = wParam;
                status_->UpdateSignalStrength(static_cast<uint8_t>(wParam));
            },
            [&] { return raw == quality; }));
        EXPECT_EQ(StatusValues.SignalBars, bars) << quality;
        // 9 is no result any of these cases expects, so the right count afterwards proves that
        // ReadSignalStrength wrote it.
        StatusValues.SignalBars = 9;
        status_->ReadSignalStrength();
        EXPECT_EQ(StatusValues.SignalBars, bars) << quality << " as published";
    }
}

TEST_F(PhoneStatusTest, BluetoothAndWifiIconsFollowRfkill) {
    const std::string device = config_.Native("rfkill");
    // The last record for an index decides: Bluetooth is added unblocked and then soft-blocked, so
    // its icon stays off, while the wireless LAN is added unblocked and shows 5.
    std::ofstream(device, std::ios::binary) << RfkillRecord(0, RFKILL_TYPE_WLAN, RFKILL_OP_ADD, false)
                                            << RfkillRecord(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_ADD, false)
                                            << RfkillRecord(1, RFKILL_TYPE_BLUETOOTH, RFKILL_OP_CHANGE, true);
    Make(false, device);
    ASSERT_TRUE(test::WaitUntil([&] {
        status_->ReadStatusIcons();
        return StatusValues.StatusIcons[2] == 5;
    }));
    EXPECT_EQ(StatusValues.StatusIcons[1], 0) << "Bluetooth was blocked again";
    EXPECT_EQ(StatusValues.StatusIcons[3], 0) << "no audio device";
    EXPECT_EQ(StatusValues.StatusIcons[4], 0) << "no connection";
}

TEST_F(PhoneStatusTest, ProfileModeAndConnectionIcons) {
    Make(false);
    RegistryKey profile;
    ASSERT_EQ(profile.Create(RegistryHive::CurrentUser, u"ControlPanel\\Notifications\\ShellOverrides"),
              RegistryResult::Success);
    // Set beforehand, so the 0 below shows that a missing value clears the icon and does not leave
    // the old one.
    StatusValues.StatusIcons[0] = 2;
    status_->ReadProfileMode();
    EXPECT_EQ(StatusValues.StatusIcons[0], 0) << "where nothing tells the profile, no icon";
    for (const auto& [mode, icon] : {std::pair{0u, 2}, {1u, 3}, {2u, 1}}) {
        ASSERT_EQ(profile.SetDword(u"Mode", mode), RegistryResult::Success);
        status_->ReadProfileMode();
        EXPECT_EQ(StatusValues.StatusIcons[0], icon) << mode;
    }
    status_->SetStatusIcon(1, 4);
    EXPECT_EQ(StatusValues.StatusIcons[1], 4);
    // Neither index belongs to a slot used in these tests. The calls have no expectation; they
    // just have to return without harm.
    status_->SetStatusIcon(5, 4);
    status_->SetStatusIcon(-1, 4);
}

// feedbackd tells the profile where it runs: sound, vibration or silence, and as it changes.
TEST_F(PhoneStatusTest, TheProfileIconFollowsFeedbackd) {
    const std::string feedbackd = "org.sigxcpu.Feedback";
    ASSERT_TRUE(bus_.StartTemplate(feedbackd, test::SupportFolder() + "/feedbackd_mock.py"));
    Make(true);
    status_->ReadProfileMode();
    EXPECT_EQ(StatusValues.StatusIcons[0], 2) << "full: sound";
    // The profile starts at full, so each step is a real change, and going back to full shows that
    // the icon returns as well.
    for (const auto& [profile, icon] : {std::pair{"quiet", 3}, {"silent", 1}, {"full", 2}}) {
        ASSERT_TRUE(bus_.SetProperty(feedbackd, "/org/sigxcpu/Feedback", feedbackd, "Profile",
                                     sdbus::Variant(std::string(profile))));
        EXPECT_TRUE(Handled(
            MSG_SOUND_PROFILE, [&](uint64_t) { status_->ReadProfileMode(); },
            [&, icon = icon] { return StatusValues.StatusIcons[0] == icon; }))
            << profile;
    }
    // feedbackd goes: nothing tells the profile any more.
    ASSERT_TRUE(bus_.StopService(feedbackd));
    // No Mode is stored in this test's registry, so with feedbackd gone neither source is left and
    // the icon is cleared.
    EXPECT_TRUE(Handled(
        MSG_SOUND_PROFILE, [&](uint64_t) { status_->ReadProfileMode(); },
        [&] { return StatusValues.StatusIcons[0] == 0; }));
}

TEST_F(PhoneStatusTest, AnActiveConnectionShowsItsIcon) {
    const std::string nm = "org.freedesktop.NetworkManager";
    ASSERT_TRUE(bus_.StartTemplate(nm, "networkmanager"));
    Make(true);
    status_->ReadStatusIcons();
    EXPECT_EQ(StatusValues.StatusIcons[4], 0);
    const std::string active = "/org/freedesktop/NetworkManager/ActiveConnection/1";
    // The connection object is added before ActiveConnections names it, so a reader that follows
    // the path finds its State and Type. State 2 is NetworkManager's activated state, and the
    // Ethernet type gives icon 7.
    ASSERT_TRUE(bus_.Call(
        nm, "/org/freedesktop", kMock, "AddObject", active,
        std::string("org.freedesktop.NetworkManager.Connection.Active"),
        std::map<std::string, sdbus::Variant>{{"State", sdbus::Variant(uint32_t{2})},
                                              {"Type", sdbus::Variant(std::string("802-3-ethernet"))}},
        std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>{}));
    ASSERT_TRUE(bus_.Call(nm, "/org/freedesktop", kMock, "SetProperty",
                          std::string("/org/freedesktop/NetworkManager"), nm,
                          std::string("ActiveConnections"),
                          sdbus::Variant(std::vector<sdbus::ObjectPath>{sdbus::ObjectPath(active)})));
    ASSERT_TRUE(Handled(
        MSG_CONNECTIVITY, [this](uint64_t) { status_->ReadStatusIcons(); },
        [] { return StatusValues.StatusIcons[4] == 7; }));
}

} // namespace
} // namespace zeplo
