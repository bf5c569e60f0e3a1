#include "platform/telephony/TelephonyLine.h"

#include "platform/dbus/DbusConnection.h"

#include <map>
#include <string>
#include <vector>

namespace zeplo {

namespace {

const std::string kService = "org.freedesktop.ModemManager1";
const std::string kRoot = "/org/freedesktop/ModemManager1";
const std::string kModemInterface = "org.freedesktop.ModemManager1.Modem";
const std::string kVoiceInterface = "org.freedesktop.ModemManager1.Modem.Voice";
const std::string kCallInterface = "org.freedesktop.ModemManager1.Call";
const std::string kBearerInterface = "org.freedesktop.ModemManager1.Bearer";

// ModemManager's call states and directions.
enum : int32_t {
    kCallUnknown = 0,
    kCallDialing = 1,
    kCallRingingOut = 2,
    kCallRingingIn = 3,
    kCallActive = 4,
    kCallHeld = 5,
    kCallWaiting = 6,
    kCallTerminated = 7,
};
enum : int32_t { kDirectionUnknown = 0, kDirectionIncoming = 1, kDirectionOutgoing = 2 };

struct CallInfo {
    int32_t state = kCallUnknown;
    int32_t direction = kDirectionUnknown;
};

// What the modems report at one moment. A call whose properties cannot be read is kept as unknown, so
// a bad answer neither begins nor ends it.
struct LineSnapshot {
    std::map<std::string, CallInfo> calls;
    std::map<std::string, bool> bearers; // path -> connected
};

std::vector<sdbus::ObjectPath> PathList(const DbusProperties* properties, const std::string& name) {
    if (properties == nullptr) {
        return {};
    }
    return DbusValue<std::vector<sdbus::ObjectPath>>(*properties, name)
        .value_or(std::vector<sdbus::ObjectPath>{});
}

LineSnapshot ReadLine(sdbus::IConnection& bus) {
    LineSnapshot snapshot;
    DbusObjects objects;
    // A service that is gone has no calls and no bearers.
    if (!DbusGetManagedObjects(bus, kService, kRoot, &objects)) {
        return snapshot;
    }
    for (const auto& [modem, interfaces] : objects) {
        for (const auto& call : PathList(DbusFindInterface(interfaces, kVoiceInterface), "Calls")) {
            DbusProperties properties;
            CallInfo info;
            if (DbusGetAllProperties(bus, kService, call, kCallInterface, &properties)) {
                info.state = DbusValue<int32_t>(properties, "State").value_or(kCallUnknown);
                info.direction = DbusValue<int32_t>(properties, "Direction").value_or(kDirectionUnknown);
            }
            snapshot.calls[call] = info;
        }
        for (const auto& bearer : PathList(DbusFindInterface(interfaces, kModemInterface), "Bearers")) {
            DbusProperties properties;
            const bool read = DbusGetAllProperties(bus, kService, bearer, kBearerInterface, &properties);
            snapshot.bearers[bearer] = read && DbusValue<bool>(properties, "Connected").value_or(false);
        }
    }
    return snapshot;
}

bool HasModem(sdbus::IConnection& bus) {
    DbusObjects objects;
    if (!DbusGetManagedObjects(bus, kService, kRoot, &objects)) {
        return false;
    }
    for (const auto& [path, interfaces] : objects) {
        if (DbusFindInterface(interfaces, kModemInterface) != nullptr) {
            return true;
        }
    }
    return false;
}

// Whether a call in this state, not yet announced, begins as offered or as dialled.
// What can begin or end a call or a data connection.
std::vector<DbusSignalWatch> LineWatches() {
    return {DbusPropertiesWatch(kVoiceInterface, {"Calls"}),
            DbusPropertiesWatch(kCallInterface, {"State", "Direction"}),
            DbusPropertiesWatch(kModemInterface, {"Bearers"}),
            DbusPropertiesWatch(kBearerInterface, {"Connected"}),
            {kVoiceInterface, "CallAdded", {}, {}},
            {kVoiceInterface, "CallDeleted", {}, {}},
            {kCallInterface, "StateChanged", {}, {}},
            {"org.freedesktop.DBus.ObjectManager", "InterfacesAdded", {}, {}},
            {"org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", {}, {}}};
}

bool BeginsOffered(const CallInfo& call) {
    if (call.direction == kDirectionIncoming) {
        return call.state != kCallUnknown && call.state != kCallTerminated;
    }
    return call.direction == kDirectionUnknown &&
           (call.state == kCallRingingIn || call.state == kCallWaiting);
}

bool BeginsDialled(const CallInfo& call) {
    const bool underWay = call.state == kCallDialing || call.state == kCallRingingOut ||
                          call.state == kCallActive || call.state == kCallHeld;
    if (call.direction == kDirectionOutgoing) {
        return underWay;
    }
    return call.direction == kDirectionUnknown &&
           (call.state == kCallDialing || call.state == kCallRingingOut);
}

// Follows ModemManager by reading the whole line again after every signal that may change a call or a
// bearer, and of the bus about its name: a missed or reordered signal, a restart or a service that
// vanished all come out right, since each read is compared with the last. Its other signals (the
// signal quality, the location, the registration) cost nothing.
class ModemManagerLine final : public TelephonyLine {
public:
    explicit ModemManagerLine(DbusConnection& bus) : bus_(bus) {}
    ~ModemManagerLine() override { Close(); }
    ModemManagerLine(const ModemManagerLine&) = delete;
    ModemManagerLine& operator=(const ModemManagerLine&) = delete;

    uint32_t Open(MessageQueue& queue) override {
        Close();
        uint32_t result = kLineErrNoDevice;
        bus_.RunAndWait([&](sdbus::IConnection& bus) {
            if (!HasModem(bus)) {
                return;
            }
            queue_ = &queue;
            slots_ = DbusFollowSignals(bus, kService, LineWatches(),
                                       [this, &bus](sdbus::Message&) { Follow(bus, false); });
            Follow(bus, true);
            result = kLineOk;
        });
        return result;
    }

    void Close() override {
        bus_.RunAndWait([this](sdbus::IConnection&) {
            slots_.clear();
            queue_ = nullptr;
            calls_.clear();
            bearers_.clear();
        });
    }

    const char* Name() const override { return "modemmanager"; }

private:
    struct CallTrack {
        bool begun = false;
        bool ended = false;
    };

    void Post(CallEventKind kind, bool voice) {
        if (queue_ != nullptr) {
            queue_->Post(MSG_CALL_EVENT, static_cast<uint64_t>(kind), voice ? 1 : 0);
        }
    }

    // Bus thread. At the first read, bearers already connected are the state of things, not a new
    // data call.
    void Follow(sdbus::IConnection& bus, bool first) {
        const LineSnapshot now = ReadLine(bus);
        for (const auto& [path, call] : now.calls) {
            CallTrack& track = calls_[path];
            if (!track.begun && (BeginsOffered(call) || BeginsDialled(call))) {
                track.begun = true;
                Post(BeginsOffered(call) ? CallEventKind::Offered : CallEventKind::Dialling, true);
            }
            if (track.begun && !track.ended && call.state == kCallTerminated) {
                track.ended = true;
                Post(CallEventKind::Ended, true);
            }
        }
        for (auto track = calls_.begin(); track != calls_.end();) {
            if (now.calls.count(track->first) != 0) {
                ++track;
                continue;
            }
            if (track->second.begun && !track->second.ended) {
                Post(CallEventKind::Ended, true);
            }
            track = calls_.erase(track);
        }
        for (const auto& [path, connected] : now.bearers) {
            const auto before = bearers_.find(path);
            const bool was = before != bearers_.end() && before->second;
            if (connected && !was && !first) {
                Post(CallEventKind::Dialling, false);
            }
            if (was && !connected) {
                Post(CallEventKind::Ended, false);
            }
        }
        for (const auto& [path, connected] : bearers_) {
            if (connected && now.bearers.count(path) == 0) {
                Post(CallEventKind::Ended, false);
            }
        }
        bearers_ = now.bearers;
    }

    DbusConnection& bus_;
    // Bus thread only, like everything below.
    MessageQueue* queue_ = nullptr;
    std::vector<sdbus::Slot> slots_;
    std::map<std::string, CallTrack> calls_;
    std::map<std::string, bool> bearers_;
};

} // namespace

std::unique_ptr<TelephonyLine> CreateModemManagerLine(DbusConnection& systemBus) {
    return std::make_unique<ModemManagerLine>(systemBus);
}

} // namespace zeplo
