/*
 * Keeps a D-Bus connection together with the one thread that serves it, and adds helpers for calls
 * and signal subscriptions made on that thread. Other threads put tasks in a queue guarded by a
 * mutex and write to an eventfd, which ends the thread's poll. The thread works through queued
 * tasks and pending bus messages, then sleeps until the eventfd, the bus descriptor or sd-bus's
 * own deadline is due. Closing wakes and joins the thread before the connection is released.
 */
#include "platform/dbus/DbusConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace zeplo {

namespace {

// A task or handler that throws has lost only its own work; the thread serves on.
template <typename F> bool Guarded(F&& body) {
    try {
        body();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int PollTimeoutMs(const sdbus::IConnection::PollData& poll) {
    if (poll.timeout_usec == UINT64_MAX) {
        return -1;
    }
    const auto relative = poll.getRelativeTimeout();
    if (!relative) {
        return -1;
    }
    // Rounded up: 300 µs left becomes 1 ms. Rounded down it would be 0, and poll would return at
    // once, over and over, until the deadline came.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*relative).count());
}

} // namespace

std::unique_ptr<DbusConnection> DbusConnection::Open(DbusBus bus) {
    std::unique_ptr<sdbus::IConnection> connection;
    if (!Guarded([&] {
            connection = bus == DbusBus::System ? sdbus::createSystemBusConnection()
                                                : sdbus::createSessionBusConnection();
        })) {
        return nullptr;
    }
    return Start(std::move(connection));
}

std::unique_ptr<DbusConnection> DbusConnection::OpenAddress(const std::string& address) {
    std::unique_ptr<sdbus::IConnection> connection;
    if (!Guarded([&] { connection = sdbus::createSessionBusConnectionWithAddress(address); })) {
        return nullptr;
    }
    return Start(std::move(connection));
}

std::unique_ptr<DbusConnection> DbusConnection::Start(std::unique_ptr<sdbus::IConnection> connection) {
    if (!connection) {
        return nullptr;
    }
    // Set before the thread starts, since from then on the connection belongs to that thread.
    connection->setMethodCallTimeout(kMethodTimeoutUs);
    std::unique_ptr<DbusConnection> self(new DbusConnection(std::move(connection)));
    // Without an eventfd the thread could not be woken, so none is started; the destructor copes
    // because thread_ is not joinable and the descriptor is negative.
    if (self->wakeFd_ < 0) {
        return nullptr;
    }
    // The thread borrows the raw pointer, which stays valid because the destructor joins it before
    // the members go.
    self->thread_ = std::thread([raw = self.get()] { raw->Serve(); });
    return self;
}

DbusConnection::DbusConnection(std::unique_ptr<sdbus::IConnection> connection)
    : connection_(std::move(connection)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DbusConnection::~DbusConnection() {
    stopping_ = true;
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    // Tasks still queued may hold state of their owners; they are dropped unrun.
    tasks_.clear();
    connection_.reset();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

bool DbusConnection::Run(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return false;
        }
        tasks_.push_back(std::move(task));
    }
    // Written after the lock is released. The eventfd adds up writes, so three tasks may cause a
    // single wake-up; that is enough because RunQueued empties the whole queue.
    const uint64_t one = 1;
    return write(wakeFd_, &one, sizeof one) == sizeof one;
}

bool DbusConnection::RunAndWait(const Task& task) {
    // Queueing from the bus thread would block the very thread that has to run the task.
    if (OnBusThread()) {
        return Guarded([&] { task(*connection_); });
    }
    // The waiter may give up only while the task has not begun: once begun, the task may use what the
    // caller owns, so the caller waits for its end.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable signal;
        bool begun = false;
        bool abandoned = false;
        bool done = false;
        bool succeeded = false;
    };
    // Shared because the queued lambda can outlive this call when the waiter gives up; it then
    // returns without touching the task, which it holds only by reference.
    auto waiting = std::make_shared<Waiting>();
    const bool queued = Run([waiting, &task](sdbus::IConnection& bus) {
        {
            std::lock_guard lock(waiting->mutex);
            if (waiting->abandoned) {
                return;
            }
            waiting->begun = true;
        }
        const bool ok = Guarded([&] { task(bus); });
        std::lock_guard lock(waiting->mutex);
        waiting->succeeded = ok;
        waiting->done = true;
        waiting->signal.notify_one();
    });
    if (!queued) {
        return false;
    }
    std::unique_lock lock(waiting->mutex);
    while (!waiting->done) {
        if (stopping_ && !waiting->begun) {
            waiting->abandoned = true;
            return false;
        }
        // Closing does not notify this signal, so the wait ends after about 50 ms to look at
        // stopping_ again.
        waiting->signal.wait_for(lock, std::chrono::milliseconds(50));
    }
    return waiting->succeeded;
}

void DbusConnection::RunQueued() {
    while (!stopping_) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                return;
            }
            // Moved out so that it runs with mutex_ free; a task may then call Run itself without
            // deadlock.
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        Guarded([&] { task(*connection_); });
    }
}

void DbusConnection::Serve() {
    // Once the bus itself is gone, sd-bus fails every step; the thread then serves only its tasks.
    bool busAlive = true;
    while (!stopping_) {
        RunQueued();
        // Takes pending messages one at a time, with queued tasks in between so that a stream of
        // signals cannot hold them up. If processing throws, more stays false and the loop ends.
        while (busAlive && !stopping_) {
            bool more = false;
            busAlive = Guarded([&] { more = connection_->processPendingRequest(); });
            if (!more) {
                break;
            }
            RunQueued();
        }
        // poll skips entries with a negative descriptor, so the second one counts only while the
        // bus is alive.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
        int timeoutMs = -1;
        if (busAlive) {
            sdbus::IConnection::PollData poll{};
            busAlive = Guarded([&] { poll = connection_->getEventLoopPollData(); });
            if (busAlive) {
                fds[1] = {poll.fd, poll.events, 0};
                timeoutMs = PollTimeoutMs(poll);
            }
        }
        alive_ = busAlive;
        if (::poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
            // Reading resets the eventfd's counter; left unread, it would make every later poll
            // return at once.
            uint64_t count = 0;
            (void)!read(wakeFd_, &count, sizeof count);
        }
    }
}

bool DbusGetManagedObjects(sdbus::IConnection& bus, const std::string& service, const std::string& path,
                           DbusObjects* objects) {
    return Guarded([&] {
        auto proxy = sdbus::createProxy(bus, service, path);
        proxy->callMethod("GetManagedObjects")
            .onInterface("org.freedesktop.DBus.ObjectManager")
            .storeResultsTo(*objects);
    });
}

bool DbusGetAllProperties(sdbus::IConnection& bus, const std::string& service, const std::string& path,
                          const std::string& interface, DbusProperties* properties) {
    return Guarded([&] {
        auto proxy = sdbus::createProxy(bus, service, path);
        proxy->callMethod("GetAll")
            .onInterface("org.freedesktop.DBus.Properties")
            .withArguments(interface)
            .storeResultsTo(*properties);
    });
}

bool DbusNameHasOwner(sdbus::IConnection& bus, const std::string& service) {
    bool owned = false;
    // True needs both a completed call and a positive answer, so false can also mean that the call
    // failed.
    return Guarded([&] {
               auto proxy = sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
               proxy->callMethod("NameHasOwner")
                   .onInterface("org.freedesktop.DBus")
                   .withArguments(service)
                   .storeResultsTo(owned);
           }) &&
           owned;
}

sdbus::Slot DbusSubscribe(sdbus::IConnection& bus, const std::string& rule,
                          std::function<void(sdbus::Message&)> handler) {
    sdbus::Slot slot;
    Guarded([&] {
        // The outer guard covers registering the rule, the inner one each later delivery. The
        // subscription lasts only as long as the returned slot is kept.
        slot = bus.addMatch(rule, [handler = std::move(handler)](sdbus::Message& message) {
            Guarded([&] { handler(message); });
        });
    });
    return slot;
}

std::string DbusOwnerChangeRule(const std::string& service) {
    // Argument 0 of NameOwnerChanged is the name itself; without this filter the handler would
    // hear about every name on the bus.
    return "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
           "member='NameOwnerChanged',arg0='" +
           service + "'";
}

DbusSignalWatch DbusPropertiesWatch(std::string interface, std::vector<std::string> names) {
    return {"org.freedesktop.DBus.Properties", "PropertiesChanged", std::move(interface), std::move(names)};
}

namespace {

// Whether a PropertiesChanged signal changes or invalidates one of the names.
bool ChangesAnyOf(sdbus::Message& signal, const std::vector<std::string>& names) {
    std::string interface;
    std::map<std::string, sdbus::Variant> changed;
    std::vector<std::string> invalidated;
    // Reads the arguments in the order they are sent and leaves the message read to its end, so a
    // handler called afterwards cannot simply extract them from the start.
    if (!Guarded([&] { signal >> interface >> changed >> invalidated; })) {
        return true; // a signal that cannot be read is no reason to miss a change
    }
    for (const std::string& name : names) {
        if (changed.count(name) != 0 ||
            std::find(invalidated.begin(), invalidated.end(), name) != invalidated.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<sdbus::Slot> DbusFollowSignals(sdbus::IConnection& bus, const std::string& service,
                                           const std::vector<DbusSignalWatch>& watches,
                                           const std::function<void(sdbus::Message&)>& handler) {
    // Two watches give three slots: a refused rule still adds an empty slot, and the owner change
    // comes last.
    std::vector<sdbus::Slot> slots;
    for (const DbusSignalWatch& watch : watches) {
        std::string rule = "type='signal',sender='" + service + "',interface='" + watch.Interface +
                           "',member='" + watch.Member + "'";
        if (!watch.PropertiesOf.empty()) {
            rule += ",arg0='" + watch.PropertiesOf + "'";
        }
        // Copied into the lambda because the subscription can outlive the caller's watches.
        const std::vector<std::string> names = watch.Names;
        slots.push_back(DbusSubscribe(bus, rule, [handler, names](sdbus::Message& message) {
            if (names.empty() || ChangesAnyOf(message, names)) {
                handler(message);
            }
        }));
    }
    slots.push_back(DbusSubscribe(bus, DbusOwnerChangeRule(service), handler));
    return slots;
}

const DbusProperties* DbusFindInterface(const DbusInterfaces& interfaces, const std::string& interface) {
    const auto found = interfaces.find(interface);
    // Points into the caller's map, so it holds only while that entry exists.
    return found == interfaces.end() ? nullptr : &found->second;
}

} // namespace zeplo
