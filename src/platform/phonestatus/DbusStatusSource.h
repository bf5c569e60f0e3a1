#pragma once
#include "platform/dbus/DbusConnection.h"
#include "platform/phonestatus/PhoneStatusSource.h"

#include <mutex>

namespace zeplo {

// A status source that follows one D-Bus service by reading its values again after a signal that may
// change them (its watches) and after any change of its name's owner: a restart is picked up, a
// service that vanished gives the defaults of an absent feature, and the service's other signals
// cost nothing.
class DbusStatusSource : public PhoneStatusSource {
public:
    ~DbusStatusSource() override;
    DbusStatusSource(const DbusStatusSource&) = delete;
    DbusStatusSource& operator=(const DbusStatusSource&) = delete;

    bool Start(Callback changed) override;
    void Stop() override;
    void Read(PhoneStatusValues& values) const override;

protected:
    DbusStatusSource(DbusConnection& bus, std::string service, uint32_t fields,
                     std::vector<DbusSignalWatch> watches);
    // Bus thread: this source's fields read afresh into values, which start as the defaults.
    virtual void ReadValues(sdbus::IConnection& bus, PhoneStatusValues& values) = 0;

    const std::string service_;

private:
    void Refresh(sdbus::IConnection& bus, bool notify);

    DbusConnection& bus_;
    const uint32_t fields_;
    const std::vector<DbusSignalWatch> watches_;
    Callback changed_;               // bus thread
    std::vector<sdbus::Slot> slots_; // bus thread
    mutable std::mutex mutex_;
    PhoneStatusValues values_;
};

} // namespace zeplo
