#pragma once
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zeplo {

enum class DbusBus : uint8_t { System, Session };

// One connection to a bus and the thread that serves it. sd-bus is not thread-safe, so everything that
// uses the connection runs on that thread: the signal handlers, and the tasks other threads hand in with
// Run or RunAndWait. sdbus-c++ reports failures by throwing; every task and handler runs inside a catch,
// so a service that vanishes or answers with the wrong types costs only that one task.
class DbusConnection {
public:
    using Task = std::function<void(sdbus::IConnection&)>;

    // Nullptr when the bus cannot be reached. The system bus honours DBUS_SYSTEM_BUS_ADDRESS.
    static std::unique_ptr<DbusConnection> Open(DbusBus bus);
    static std::unique_ptr<DbusConnection> OpenAddress(const std::string& address);
    // Stops and joins the thread. Every slot a task made must be dropped (by a task) before.
    ~DbusConnection();
    DbusConnection(const DbusConnection&) = delete;
    DbusConnection& operator=(const DbusConnection&) = delete;

    // Queues a task for the bus thread; false once the connection is closing.
    bool Run(Task task);
    // Runs a task on the bus thread and waits for it (at once when called there). False when the task
    // threw or the connection is closing.
    bool RunAndWait(const Task& task);
    bool OnBusThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // False once the bus has gone (the daemon ended or dropped us); a new connection is then needed.
    bool Alive() const { return alive_.load(); }

    // Time-out of each method call; a service that hangs must not hold the thread for sd-bus's 25 s.
    static constexpr uint64_t kMethodTimeoutUs = 2'000'000;

private:
    explicit DbusConnection(std::unique_ptr<sdbus::IConnection> connection);
    static std::unique_ptr<DbusConnection> Start(std::unique_ptr<sdbus::IConnection> connection);
    void Serve();
    void RunQueued();

    std::unique_ptr<sdbus::IConnection> connection_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> alive_{true};
    std::thread thread_;
};

// Readers for tasks on the bus thread. None of them throws: a missing service, object or value, or one
// of another type than asked, gives false or nothing.
using DbusProperties = std::map<std::string, sdbus::Variant>;
using DbusInterfaces = std::map<std::string, DbusProperties>;
using DbusObjects = std::map<sdbus::ObjectPath, DbusInterfaces>;

bool DbusGetManagedObjects(sdbus::IConnection& bus, const std::string& service, const std::string& path,
                           DbusObjects* objects);
bool DbusGetAllProperties(sdbus::IConnection& bus, const std::string& service, const std::string& path,
                          const std::string& interface, DbusProperties* properties);
bool DbusNameHasOwner(sdbus::IConnection& bus, const std::string& service);
// A signal subscription (match rule); the handler runs on the bus thread inside a catch. Null when the
// rule is refused.
sdbus::Slot DbusSubscribe(sdbus::IConnection& bus, const std::string& rule,
                          std::function<void(sdbus::Message&)> handler);
// The match rule for every change of owner of a well-known name (start, exit, restart).
std::string DbusOwnerChangeRule(const std::string& service);
// A signal of a service that a follower reads its state again for, matched by interface and member.
// For org.freedesktop.DBus.Properties PropertiesChanged, PropertiesOf names the interface whose
// properties (the signal's first argument) and Names those of them that matter: a change of none of
// them is passed over, so a service that announces counters many times a second costs nothing.
struct DbusSignalWatch {
    std::string Interface;
    std::string Member;
    std::string PropertiesOf;
    std::vector<std::string> Names;
};
// The watch for PropertiesChanged of these properties of an interface.
DbusSignalWatch DbusPropertiesWatch(std::string interface, std::vector<std::string> names);
// Subscribes the handler to the watched signals of the service and to every change of its name's
// owner (start, exit, restart).
std::vector<sdbus::Slot> DbusFollowSignals(sdbus::IConnection& bus, const std::string& service,
                                           const std::vector<DbusSignalWatch>& watches,
                                           const std::function<void(sdbus::Message&)>& handler);

template <typename T> std::optional<T> DbusValue(const DbusProperties& properties, const std::string& name) {
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.containsValueOfType<T>()) {
        return std::nullopt;
    }
    try {
        return found->second.get<T>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const DbusProperties* DbusFindInterface(const DbusInterfaces& interfaces, const std::string& interface);

} // namespace zeplo
