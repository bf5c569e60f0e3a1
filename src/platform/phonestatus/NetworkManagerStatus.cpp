/*
 * Counts the network connections that are up. Each refresh reads the manager's list of active
 * connections and then asks for the properties of each one, so it costs one call plus one per
 * connection.
 */
#include "platform/phonestatus/DbusStatusSource.h"

namespace zeplo {

namespace {

constexpr uint32_t kActivated = 2;
const std::string kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";

class NetworkManagerStatus final : public DbusStatusSource {
public:
    // The list's own changes tell of connections that come and go; State, Type and StateChanged
    // tell of one that changes while it stays listed.
    explicit NetworkManagerStatus(DbusConnection& bus)
        : DbusStatusSource(bus, "org.freedesktop.NetworkManager", kStatusConnections,
                           {DbusPropertiesWatch("org.freedesktop.NetworkManager", {"ActiveConnections"}),
                            DbusPropertiesWatch(kActiveInterface, {"State", "Type"}),
                            {kActiveInterface, "StateChanged", {}, {}}}) {}
    ~NetworkManagerStatus() override { Stop(); }
    NetworkManagerStatus(const NetworkManagerStatus&) = delete;
    NetworkManagerStatus& operator=(const NetworkManagerStatus&) = delete;

private:
    void ReadValues(sdbus::IConnection& bus, PhoneStatusValues& values) override {
        DbusProperties manager;
        if (!DbusGetAllProperties(bus, service_, "/org/freedesktop/NetworkManager",
                                  "org.freedesktop.NetworkManager", &manager)) {
            return;
        }
        const auto active = DbusValue<std::vector<sdbus::ObjectPath>>(manager, "ActiveConnections");
        // A missing list is treated as an empty one, giving a count of 0.
        for (const auto& path : active.value_or(std::vector<sdbus::ObjectPath>{})) {
            DbusProperties connection;
            // A connection can vanish between the reading of the list and this call; it is passed
            // over and the rest still count.
            if (!DbusGetAllProperties(bus, service_, path, kActiveInterface, &connection)) {
                continue;
            }
            // Recent NetworkManager lists the loopback device as a connection; it connects nothing.
            if (DbusValue<uint32_t>(connection, "State") == kActivated &&
                DbusValue<std::string>(connection, "Type") != "loopback") {
                ++values.connectionCount;
            }
        }
    }
};

} // namespace

std::unique_ptr<PhoneStatusSource> CreateNetworkManagerStatus(DbusConnection& systemBus) {
    return std::make_unique<NetworkManagerStatus>(systemBus);
}

} // namespace zeplo
