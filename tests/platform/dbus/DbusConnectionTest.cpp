/*
 * Drives a DbusConnection against a private bus and checks that its single bus thread survives
 * failures and load. Callers hand tasks over with RunAndWait, which blocks until the task has run,
 * or with Run, which does not wait; signal handlers run on that same thread. The subscription slot
 * is created and released there too, before the connection closes.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/dbus/DbusConnection.h"
#include "support/DbusTestBus.h"

namespace zeplo {
namespace {

TEST(DbusConnectionTest, AnUnreachableBusGivesNoConnection) {
    EXPECT_EQ(DbusConnection::OpenAddress("unix:path=/nonexistent/bus"), nullptr);
    EXPECT_EQ(DbusConnection::OpenAddress("not an address"), nullptr);
}

// Tasks come from several threads while signals arrive; everything runs on the one bus thread.
TEST(DbusConnectionStressTest, TasksRunOnTheBusThreadAndFailuresStayInside) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.Ok());
    auto connection = DbusConnection::OpenAddress(bus.Address());
    ASSERT_NE(connection, nullptr);

    // A plain bool is enough, because RunAndWait returns only after the task has written it.
    bool onBusThread = false;
    EXPECT_TRUE(
        connection->RunAndWait([&](sdbus::IConnection&) { onBusThread = connection->OnBusThread(); }));
    EXPECT_TRUE(onBusThread);
    EXPECT_FALSE(connection->RunAndWait([](sdbus::IConnection& b) {
        DbusProperties ignored;
        if (!DbusGetAllProperties(b, "org.example.Missing", "/", "org.example.Missing", &ignored))
            throw sdbus::Error("org.example.Error", "the service is missing");
    })) << "a task that throws reports failure and the thread serves on";

    // Atomic because the handler counts on the bus thread while the test reads from its own.
    std::atomic<int> signals{0};
    sdbus::Slot slot;
    ASSERT_TRUE(connection->RunAndWait([&](sdbus::IConnection& b) {
        slot = DbusSubscribe(b, DbusOwnerChangeRule("org.example.Watched"), [&](sdbus::Message&) {
            ++signals;
            throw std::runtime_error("a handler that throws loses only itself");
        });
    }));
    ASSERT_NE(slot, nullptr);

    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    posters.reserve(4);
    posters.reserve(4);
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // The name check gives a bool, so each task adds 1 if the bus answers: 4 threads
                // with 50 tasks each make 200.
                connection->RunAndWait(
                    [&](sdbus::IConnection& b) { ran += DbusNameHasOwner(b, "org.freedesktop.DBus"); });
            }
        });
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(bus.StartTemplate("org.example.Watched", test::SupportFolder() + "/watched_mock.py"));
        ASSERT_TRUE(bus.StopService("org.example.Watched"));
    }
    // The threads use connection and ran by reference, so they must finish before the total is
    // read and the connection closes.
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(ran, 200);
    // Two rounds of start and stop give four owner changes. The last may arrive after StopService
    // returns, hence the wait. Since the handler throws each time, reaching 4 shows that the
    // subscription survives it.
    EXPECT_TRUE(test::WaitUntil([&] { return signals == 4; })) << "each start and each exit";
    // Releases the subscription on the thread that delivers signals, so no handler can be running
    // meanwhile.
    connection->RunAndWait([&](sdbus::IConnection&) { slot.reset(); });

    // Tasks still queued when the connection closes are dropped, never run on a dead connection.
    for (int i = 0; i < 100; ++i) {
        connection->Run([](sdbus::IConnection&) {});
    }
    // Run did not wait, so some of the 100 tasks may still be queued when the connection goes.
    connection.reset();
}

} // namespace
} // namespace zeplo
