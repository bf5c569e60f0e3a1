/*
 * Joins the separate sources into one set that starts, stops and is read together. A null bus
 * leaves out the sources that need it, and their fields keep the defaults.
 */
#include "platform/phonestatus/PhoneStatusSource.h"

namespace zeplo {

PhoneStatusSources::PhoneStatusSources(DbusConnection* systemBus, DbusConnection* sessionBus,
                                       const std::string& rfkillDevice) {
    if (systemBus != nullptr) {
        sources_.push_back(CreateModemManagerStatus(*systemBus));
        sources_.push_back(CreateBluezStatus(*systemBus));
        sources_.push_back(CreateNetworkManagerStatus(*systemBus));
    }
    if (sessionBus != nullptr) {
        sources_.push_back(CreateFeedbackdStatus(*sessionBus));
    }
    sources_.push_back(CreateRfkillStatus(rfkillDevice));
}

PhoneStatusSources::~PhoneStatusSources() {
    Stop();
}

void PhoneStatusSources::Start(const PhoneStatusSource::Callback& changed) {
    // A source that cannot start keeps the values of an absent feature; the others go on.
    for (auto& source : sources_) {
        source->Start(changed);
    }
}

void PhoneStatusSources::Stop() {
    for (auto& source : sources_) {
        source->Stop();
    }
}

// Each source writes just its own fields into the record, so their order does not matter. Each
// locks for itself, so the result is not one single moment across all sources.
PhoneStatusValues PhoneStatusSources::Snapshot() const {
    PhoneStatusValues values;
    for (const auto& source : sources_) {
        source->Read(values);
    }
    return values;
}

} // namespace zeplo
