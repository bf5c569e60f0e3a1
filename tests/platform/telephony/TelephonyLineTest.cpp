/*
 * Drives two kinds of telephony line and reads the call events they post to a message queue. The
 * simulated line turns messages handed to it into events at once, while the ModemManager line
 * follows a mock service on a private D-Bus, so its events arrive some time later. Both post
 * MSG_CALL_EVENT with the kind in wParam and 1 for voice or 0 for data in lParam, which NextEvent
 * reduces to a Posted for comparison. Events are read in order, so an unexpected one makes the
 * next comparison fail.
 */
#include <gtest/gtest.h>

#include "platform/dbus/DbusConnection.h"
#include "platform/telephony/TelephonyLine.h"
#include "support/DbusTestBus.h"

namespace zeplo {
namespace {

constexpr uint64_t kOffered = static_cast<uint64_t>(CallEventKind::Offered);
constexpr uint64_t kDialling = static_cast<uint64_t>(CallEventKind::Dialling);
constexpr uint64_t kEnded = static_cast<uint64_t>(CallEventKind::Ended);

// A call event in comparable form. A voice of -1 marks that nothing came, apart from the 0 of a
// data call.
struct Posted {
    uint64_t kind;
    int64_t voice;
    bool operator==(const Posted&) const = default;
};

// Lets GoogleTest print the two fields when a comparison fails, rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Posted& posted) {
    return out << "{kind " << posted.kind << ", voice " << posted.voice << "}";
}

// The next message of the queue within the time-out, or {0, -1} when none came.
Posted NextEvent(MessageQueue& queue, uint32_t timeoutMs = 5000) {
    Message message;
    // A message of another kind also gives {0, -1}, and it has been taken off the queue by then.
    if (!queue.GetWithin(message, timeoutMs) || message.message != MSG_CALL_EVENT) {
        return {0, -1};
    }
    return {message.wParam, message.lParam};
}

TEST(SimulatedLineTest, PostedMessagesBecomeCallEventsWhileTheLineIsOpen) {
    MessageQueue queue;
    auto line = CreateSimulatedLine();
    EXPECT_TRUE(line->HandleMessage({MSG_SIMULATED_CALL, kOffered, 1})) << "closed: taken but not heard";
    // With a time-out of 0 the event must already be queued when HandleMessage returns; the
    // simulated line is given no time to post it later.
    EXPECT_EQ(NextEvent(queue, 0), (Posted{0, -1}));

    ASSERT_EQ(line->Open(queue), kLineOk);
    struct Case {
        Message message;
        bool taken;
        Posted event;
    };
    // Being taken and causing an event are separate: kinds 0 and 4 are taken but post nothing. An
    // ended call sent with 7 is posted with 0, so the parameter is not simply passed on.
    // MSG_CALL_EVENT is refused, so the line does not consume its own output.
    for (const auto& c :
         {Case{{MSG_SIMULATED_CALL, kOffered, 1}, true, {kOffered, 1}},
          Case{{MSG_SIMULATED_CALL, kDialling, 0}, true, {kDialling, 0}},
          Case{{MSG_SIMULATED_CALL, kEnded, 7}, true, {kEnded, 0}},
          Case{{MSG_SIMULATED_CALL, 0, 1}, true, {0, -1}}, Case{{MSG_SIMULATED_CALL, 4, 1}, true, {0, -1}},
          Case{{MSG_CALL_EVENT, kOffered, 1}, false, {0, -1}}}) {
        EXPECT_EQ(line->HandleMessage(c.message), c.taken);
        EXPECT_EQ(NextEvent(queue, 0), c.event) << "wParam " << c.message.wParam;
    }
    line->Close();
    line->HandleMessage({MSG_SIMULATED_CALL, kOffered, 1});
    EXPECT_EQ(NextEvent(queue, 0), (Posted{0, -1}));
}

const std::string kMm = "org.freedesktop.ModemManager1";
const std::string kMmRoot = "/org/freedesktop/ModemManager1";
const std::string kMock = "org.freedesktop.DBus.Mock";
const std::string kCallInterface = "org.freedesktop.ModemManager1.Call";
// These are int32_t because sdbus-c++ derives the D-Bus signature from the C++ type, and the
// mock's methods are called with them directly.
constexpr int32_t kIncoming = 1, kOutgoing = 2;
constexpr int32_t kDialing = 1, kRingingIn = 3, kActive = 4, kTerminated = 7;

// A ModemManager mock on a private bus and the line that follows it.
class ModemManagerLineStressTest : public ::testing::Test {
protected:
    // The service has to be on the bus before Open, which otherwise returns kLineErrNoDevice, as
    // the last test shows.
    void SetUp() override {
        ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
        connection_ = DbusConnection::OpenAddress(bus_.Address());
        ASSERT_NE(connection_, nullptr);
        line_ = CreateModemManagerLine(*connection_);
        ASSERT_EQ(line_->Open(queue_), kLineOk);
    }
    void TearDown() override {
        // The line was created on the connection, so it goes first. The queue and the bus are
        // members and outlive both.
        line_.reset();
        connection_.reset();
    }
    std::string AddCall(const std::string& name, int32_t direction, int32_t state) {
        sdbus::ObjectPath path;
        // EXPECT, since an ASSERT cannot be used in a function that returns a value. After a
        // failure the path returned is not that of a call.
        EXPECT_TRUE(bus_.CallFor(&path, kMm, kMmRoot, kMock, "AddCall", name, direction, state));
        return path;
    }
    void SetCallState(const std::string& path, int32_t state) {
        EXPECT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "SetCallState", sdbus::ObjectPath(path), state));
    }

    test::PrivateBus bus_;
    std::unique_ptr<DbusConnection> connection_;
    MessageQueue queue_;
    std::unique_ptr<TelephonyLine> line_;
};

TEST_F(ModemManagerLineStressTest, AnIncomingCallIsOfferedOnceAndEndsWhenTerminated) {
    const std::string call = AddCall("1", kIncoming, kRingingIn);
    EXPECT_EQ(NextEvent(queue_), (Posted{kOffered, 1}));
    // Becoming active posts nothing, which shows when the next event read is already the end.
    SetCallState(call, kActive);
    SetCallState(call, kTerminated);
    EXPECT_EQ(NextEvent(queue_), (Posted{kEnded, 1})) << "answering is no event of its own";
    EXPECT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "DeleteCall", sdbus::ObjectPath(call)));
    // The deletion could be taken for a second end. Proving that nothing comes means waiting out
    // the whole time, hence 300 ms instead of the usual 5000.
    EXPECT_EQ(NextEvent(queue_, 300), (Posted{0, -1})) << "a terminated call ends once";
}

TEST_F(ModemManagerLineStressTest, AnOutgoingCallIsDialledAndEndsWhenDeleted) {
    const std::string call = AddCall("2", kOutgoing, kDialing);
    EXPECT_EQ(NextEvent(queue_), (Posted{kDialling, 1}));
    SetCallState(call, kActive);
    // The call is still active here, so its removal is the only sign that it ended.
    EXPECT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "DeleteCall", sdbus::ObjectPath(call)));
    EXPECT_EQ(NextEvent(queue_), (Posted{kEnded, 1})) << "a call removed before it was terminated";
}

TEST_F(ModemManagerLineStressTest, ADataBearerThatDisconnectsIsTheEndOfADataCall) {
    sdbus::ObjectPath bearer;
    ASSERT_TRUE(bus_.CallFor(&bearer, kMm, kMmRoot, kMock, "AddBearer", std::string("0"), true));
    // A bearer has no ringing or direction: adding it connected counts as dialling, with 0 for
    // data.
    EXPECT_EQ(NextEvent(queue_), (Posted{kDialling, 0}));
    ASSERT_TRUE(bus_.Call(kMm, kMmRoot, kMock, "SetBearerConnected", bearer, false));
    EXPECT_EQ(NextEvent(queue_), (Posted{kEnded, 0}));
}

TEST_F(ModemManagerLineStressTest, WrongTypesNeitherBeginNorEndACall) {
    const std::string call = AddCall("3", kIncoming, kRingingIn);
    EXPECT_EQ(NextEvent(queue_), (Posted{kOffered, 1}));
    // The state arrives as text and the direction as a boolean, where the line expects integers.
    // Both must be ignored rather than read as a change.
    ASSERT_TRUE(
        bus_.SetProperty(kMm, call, kCallInterface, "State", sdbus::Variant(std::string("terminated"))));
    ASSERT_TRUE(bus_.SetProperty(kMm, call, kCallInterface, "Direction", sdbus::Variant(true)));
    EXPECT_EQ(NextEvent(queue_, 300), (Posted{0, -1}));
    // The same property with the right type still ends the call, so the bad values did not make
    // the line lose track of it.
    ASSERT_TRUE(bus_.SetProperty(kMm, call, kCallInterface, "State", sdbus::Variant(kTerminated)));
    EXPECT_EQ(NextEvent(queue_), (Posted{kEnded, 1}));
}

TEST_F(ModemManagerLineStressTest, AServiceThatVanishesEndsItsCallsAndIsFollowedAfterItsRestart) {
    AddCall("4", kIncoming, kRingingIn);
    EXPECT_EQ(NextEvent(queue_), (Posted{kOffered, 1}));
    // No call is set to terminated here; the end has to follow from the service leaving the bus.
    ASSERT_TRUE(bus_.StopService(kMm));
    EXPECT_EQ(NextEvent(queue_), (Posted{kEnded, 1}));

    // The line is not opened again: the one from SetUp has to notice the new service by itself.
    ASSERT_TRUE(bus_.StartTemplate(kMm, test::SupportFolder() + "/modemmanager_mock.py"));
    AddCall("5", kOutgoing, kDialing);
    EXPECT_EQ(NextEvent(queue_), (Posted{kDialling, 1}));
}

TEST(ModemManagerLineTest, WithoutModemManagerThereIsNoDevice) {
    test::PrivateBus bus;
    auto connection = DbusConnection::OpenAddress(bus.Address());
    ASSERT_NE(connection, nullptr);
    MessageQueue queue;
    // The bus runs but no mock was started on it, so the connection succeeds and only Open fails.
    EXPECT_EQ(CreateModemManagerLine(*connection)->Open(queue), kLineErrNoDevice);
}

} // namespace
} // namespace zeplo
