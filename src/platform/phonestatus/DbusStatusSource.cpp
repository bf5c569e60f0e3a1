/*
 * Keeps a cached copy of one service's values. Start and each watched signal lead to Refresh,
 * which has the subclass read everything again, stores the result under the mutex and reports what
 * differs; Read copies from the cache on any thread.
 */
#include "platform/phonestatus/DbusStatusSource.h"

namespace zeplo {

DbusStatusSource::DbusStatusSource(DbusConnection& bus, std::string service, uint32_t fields,
                                   std::vector<DbusSignalWatch> watches)
    : service_(std::move(service)), bus_(bus), fields_(fields), watches_(std::move(watches)) {}

// A subclass's destructor must call Stop: once it has run, ReadValues is gone.
DbusStatusSource::~DbusStatusSource() = default;

bool DbusStatusSource::Start(Callback changed) {
    return bus_.RunAndWait([&](sdbus::IConnection& bus) {
        changed_ = std::move(changed);
        // Following before the first read means a change in between still brings a refresh.
        slots_ =
            DbusFollowSignals(bus, service_, watches_, [this, &bus](sdbus::Message&) { Refresh(bus, true); });
        Refresh(bus, false);
    });
}

void DbusStatusSource::Stop() {
    bus_.RunAndWait([this](sdbus::IConnection&) {
        slots_.clear();
        changed_ = nullptr;
    });
}

void DbusStatusSource::Read(PhoneStatusValues& values) const {
    std::lock_guard lock(mutex_);
    CopyStatusFields(values_, values, fields_);
}

void DbusStatusSource::Refresh(sdbus::IConnection& bus, bool notify) {
    PhoneStatusValues now;
    ReadValues(bus, now);
    uint32_t changed = 0;
    {
        std::lock_guard lock(mutex_);
        changed = ChangedStatusFields(values_, now) & fields_;
        CopyStatusFields(now, values_, fields_);
    }
    // Called after the lock is released, so the callback may call Read without deadlock.
    if (notify && changed != 0 && changed_) {
        changed_(changed);
    }
}

} // namespace zeplo
