/*
 * Reports the modem, its radio, the operator and the signal from ModemManager. Each refresh
 * fetches all managed objects at once and uses the first that has the modem interface. Its 3GPP
 * interface, on the same object, supplies the operator name.
 */
#include "platform/phonestatus/DbusStatusSource.h"

#include <algorithm>

namespace zeplo {

namespace {

const std::string kModemInterface = "org.freedesktop.ModemManager1.Modem";
const std::string k3gppInterface = "org.freedesktop.ModemManager1.Modem.Modem3gpp";

// ModemManager's power states: off, and low (the radio off with the modem on: flight mode).
constexpr uint32_t kPowerOff = 1;
constexpr uint32_t kPowerLow = 2;

class ModemManagerStatus final : public DbusStatusSource {
public:
    // The signals for added and removed interfaces catch a modem that comes or goes, which no
    // property change on it would tell.
    explicit ModemManagerStatus(DbusConnection& bus)
        : DbusStatusSource(bus, "org.freedesktop.ModemManager1",
                           kStatusRadio | kStatusOperator | kStatusSignal,
                           {DbusPropertiesWatch(kModemInterface, {"PowerState", "SignalQuality"}),
                            DbusPropertiesWatch(k3gppInterface, {"OperatorName"}),
                            {"org.freedesktop.DBus.ObjectManager", "InterfacesAdded", {}, {}},
                            {"org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", {}, {}}}) {}
    ~ModemManagerStatus() override { Stop(); }
    ModemManagerStatus(const ModemManagerStatus&) = delete;
    ModemManagerStatus& operator=(const ModemManagerStatus&) = delete;

private:
    void ReadValues(sdbus::IConnection& bus, PhoneStatusValues& values) override {
        DbusObjects objects;
        // On failure, as with no modem in the list, the defaults stand and hasModem stays false.
        if (!DbusGetManagedObjects(bus, service_, "/org/freedesktop/ModemManager1", &objects)) {
            return;
        }
        for (const auto& [path, interfaces] : objects) {
            const DbusProperties* modem = DbusFindInterface(interfaces, kModemInterface);
            if (modem == nullptr) {
                continue;
            }
            values.hasModem = true;
            const auto power = DbusValue<uint32_t>(*modem, "PowerState");
            // A missing PowerState counts as radio on, since the empty optional makes this false.
            values.radioOff = power && (*power == kPowerOff || *power == kPowerLow);
            if (const auto signal = DbusValue<sdbus::Struct<uint32_t, bool>>(*modem, "SignalQuality")) {
                // The first member is the percentage. The cap keeps the promised range of 0 to
                // 100: a reported 120 is stored as 100.
                values.signalQuality = std::min<uint32_t>(signal->get<0>(), 100);
            }
            // A modem without this interface keeps hasOperator false and an empty name.
            if (const DbusProperties* gpp = DbusFindInterface(interfaces, k3gppInterface)) {
                const std::string name = DbusValue<std::string>(*gpp, "OperatorName").value_or("");
                // An empty name means no operator, so the flag and the text agree.
                values.hasOperator = !name.empty();
                values.operatorName = DecodeOperatorName(name);
            }
            // The first modem is the phone's.
            return;
        }
    }
};

} // namespace

std::unique_ptr<PhoneStatusSource> CreateModemManagerStatus(DbusConnection& systemBus) {
    return std::make_unique<ModemManagerStatus>(systemBus);
}

} // namespace zeplo
