#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeplo {

class DbusConnection;

// The phone's sound profile as feedbackd names it; Unknown where nothing tells.
enum class SoundProfile : uint8_t { Unknown, Full, Quiet, Silent };

// The facts the status line shows. The defaults are those of an absent feature: no modem (so no
// radio and no operator), no signal, radios off, no audio device, no connection.
struct PhoneStatusValues {
    bool hasModem = false;
    bool radioOff = false; // flight mode
    bool hasOperator = false;
    std::u16string operatorName;
    uint32_t signalQuality = 0; // 0..100
    bool bluetoothOn = false;
    bool wifiOn = false;
    bool bluetoothAudio = false; // a connected device with an audio transport
    uint32_t connectionCount = 0;
    SoundProfile soundProfile = SoundProfile::Unknown;
};

// One bit per group of values, to say what changed.
enum PhoneStatusField : uint32_t {
    kStatusRadio = 1u << 0, // the modem and its radio
    kStatusOperator = 1u << 1,
    kStatusSignal = 1u << 2,
    kStatusBluetooth = 1u << 3,
    kStatusWifi = 1u << 4,
    kStatusBluetoothAudio = 1u << 5,
    kStatusConnections = 1u << 6,
    kStatusProfile = 1u << 7,
};

// The fields in which a and b differ.
uint32_t ChangedStatusFields(const PhoneStatusValues& a, const PhoneStatusValues& b);
// Copies the given fields from one record to another.
void CopyStatusFields(const PhoneStatusValues& from, PhoneStatusValues& to, uint32_t fields);

// The status line holds an operator name of at most this many UTF-16 units (260 bytes with the
// terminator, as its reader takes it).
constexpr size_t kOperatorNameMaxUnits = 129;
// An operator name as the modem reports it (UTF-8, from a network that may send anything): invalid
// sequences become U+FFFD, control characters a space, and it is cut after whole characters to fit.
std::u16string DecodeOperatorName(std::string_view utf8);

// One source of some of the values. Start reads them once (before it returns) and then follows their
// changes; after each change the callback gets the changed fields, on the source's own thread, where
// it should only post them on. A source whose service is absent keeps the defaults.
class PhoneStatusSource {
public:
    using Callback = std::function<void(uint32_t changedFields)>;
    virtual ~PhoneStatusSource() = default;
    // False when the source cannot be followed at all (no rfkill device).
    virtual bool Start(Callback changed) = 0;
    virtual void Stop() = 0;
    // Writes this source's fields into values; any thread.
    virtual void Read(PhoneStatusValues& values) const = 0;
};

// Radio state, operator and signal of the first modem ModemManager knows.
std::unique_ptr<PhoneStatusSource> CreateModemManagerStatus(DbusConnection& systemBus);
// Bluetooth and Wi-Fi from the rfkill device's events (a file of recorded events in tests).
constexpr const char* kRfkillDevice = "/dev/rfkill";
std::unique_ptr<PhoneStatusSource> CreateRfkillStatus(const std::string& device = kRfkillDevice);
// Whether BlueZ has a connected device with an audio transport.
std::unique_ptr<PhoneStatusSource> CreateBluezStatus(DbusConnection& systemBus);
// NetworkManager's activated connections, loopback aside.
std::unique_ptr<PhoneStatusSource> CreateNetworkManagerStatus(DbusConnection& systemBus);
// The sound profile feedbackd (org.sigxcpu.Feedback, on the session bus) holds: full, quiet, silent.
std::unique_ptr<PhoneStatusSource> CreateFeedbackdStatus(DbusConnection& sessionBus);

// All of the sources together: the system bus's when there is one, feedbackd's when there is a session
// bus, and rfkill.
class PhoneStatusSources {
public:
    PhoneStatusSources(DbusConnection* systemBus, DbusConnection* sessionBus,
                       const std::string& rfkillDevice = kRfkillDevice);
    ~PhoneStatusSources();
    PhoneStatusSources(const PhoneStatusSources&) = delete;
    PhoneStatusSources& operator=(const PhoneStatusSources&) = delete;

    void Start(const PhoneStatusSource::Callback& changed);
    void Stop();
    PhoneStatusValues Snapshot() const;

private:
    std::vector<std::unique_ptr<PhoneStatusSource>> sources_;
};

} // namespace zeplo
