/*
 * Reports the sound profile that feedbackd holds on the session bus. A change of its Profile
 * property makes the base class call ReadValues, which fetches the properties and maps the
 * profile's name to the enum.
 */
#include "platform/phonestatus/DbusStatusSource.h"

namespace zeplo {

namespace {

const std::string kInterface = "org.sigxcpu.Feedback";

// The match is exact and case-sensitive: "silent" gives Silent, while "Silent" or an empty name
// gives Unknown.
SoundProfile ProfileNamed(const std::string& name) {
    if (name == "full") {
        return SoundProfile::Full;
    }
    if (name == "quiet") {
        return SoundProfile::Quiet;
    }
    return name == "silent" ? SoundProfile::Silent : SoundProfile::Unknown;
}

class FeedbackdStatus final : public DbusStatusSource {
public:
    explicit FeedbackdStatus(DbusConnection& bus)
        : DbusStatusSource(bus, "org.sigxcpu.Feedback", kStatusProfile,
                           {DbusPropertiesWatch(kInterface, {"Profile"})}) {}
    ~FeedbackdStatus() override { Stop(); }
    FeedbackdStatus(const FeedbackdStatus&) = delete;
    FeedbackdStatus& operator=(const FeedbackdStatus&) = delete;

private:
    void ReadValues(sdbus::IConnection& bus, PhoneStatusValues& values) override {
        DbusProperties feedback;
        // A failed call leaves the default Unknown; a missing Profile gets there too, through the
        // empty name.
        if (DbusGetAllProperties(bus, service_, "/org/sigxcpu/Feedback", kInterface, &feedback)) {
            values.soundProfile = ProfileNamed(DbusValue<std::string>(feedback, "Profile").value_or(""));
        }
    }
};

} // namespace

std::unique_ptr<PhoneStatusSource> CreateFeedbackdStatus(DbusConnection& sessionBus) {
    return std::make_unique<FeedbackdStatus>(sessionBus);
}

} // namespace zeplo
