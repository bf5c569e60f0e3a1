/*
 * Tells whether a connected Bluetooth device has an audio transport. Each refresh asks BlueZ for
 * all of its objects in one call and joins devices to transports by object path; the base class
 * decides when to refresh, stores the result and reports a change.
 */
#include "platform/phonestatus/DbusStatusSource.h"

#include <set>

namespace zeplo {

namespace {

class BluezStatus final : public DbusStatusSource {
public:
    // Property watches cover a device connecting; the two ObjectManager signals cover transports
    // and devices that appear or go as whole objects.
    explicit BluezStatus(DbusConnection& bus)
        : DbusStatusSource(bus, "org.bluez", kStatusBluetoothAudio,
                           {DbusPropertiesWatch("org.bluez.Device1", {"Connected"}),
                            DbusPropertiesWatch("org.bluez.MediaTransport1", {"Device"}),
                            {"org.freedesktop.DBus.ObjectManager", "InterfacesAdded", {}, {}},
                            {"org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", {}, {}}}) {}
    ~BluezStatus() override { Stop(); }
    BluezStatus(const BluezStatus&) = delete;
    BluezStatus& operator=(const BluezStatus&) = delete;

private:
    void ReadValues(sdbus::IConnection& bus, PhoneStatusValues& values) override {
        DbusObjects objects;
        // On failure values keeps its defaults, which read as no audio device.
        if (!DbusGetManagedObjects(bus, service_, "/", &objects)) {
            return;
        }
        // Connected devices are collected first, so the answer does not depend on whether a
        // transport is listed before its device.
        std::set<std::string> connected;
        for (const auto& [path, interfaces] : objects) {
            if (const DbusProperties* device = DbusFindInterface(interfaces, "org.bluez.Device1")) {
                if (DbusValue<bool>(*device, "Connected").value_or(false)) {
                    connected.insert(path);
                }
            }
        }
        for (const auto& [path, interfaces] : objects) {
            if (const DbusProperties* transport =
                    DbusFindInterface(interfaces, "org.bluez.MediaTransport1")) {
                if (const auto device = DbusValue<sdbus::ObjectPath>(*transport, "Device")) {
                    values.bluetoothAudio = values.bluetoothAudio || connected.count(*device) != 0;
                }
            }
        }
    }
};

} // namespace

std::unique_ptr<PhoneStatusSource> CreateBluezStatus(DbusConnection& systemBus) {
    return std::make_unique<BluezStatus>(systemBus);
}

} // namespace zeplo
