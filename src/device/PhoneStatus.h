#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace zeplo {

class DbusConnection;
class MessageQueue;

// Ours: Bluetooth audio or the connection count changed, so the status icons are read again.
constexpr uint32_t MSG_CONNECTIVITY = 0x8F12;

// The status line's operator name, signal strength, sound profile and status icons. They are read
// from the machine store's System\State keys, where the device layer publishes what the phone's
// services report, at start and whenever a status message says one changed. Interface thread
// only, apart from the services' own threads, which only publish and post.
class PhoneStatus {
public:
    virtual ~PhoneStatus() = default;
    virtual void UpdateOperator() = 0; // at start and whenever the operator changed
    virtual void ReadStatusIcons() = 0;
    virtual void ReadSignalStrength() = 0; // the signal as published, at start
    virtual void UpdateSignalStrength(uint8_t level) = 0;
    virtual void ReadProfileMode() = 0;
    virtual void SetStatusIcon(int32_t slot, uint8_t icon) = 0;
};

// Follows the phone's services (systemBus and sessionBus may be null: no sources on that bus) and
// rfkill, publishing their values and posting the status messages to window when they change.
std::unique_ptr<PhoneStatus> CreatePhoneStatus(MessageQueue& window,
                                               std::shared_ptr<DbusConnection> systemBus,
                                               std::shared_ptr<DbusConnection> sessionBus,
                                               const std::string& rfkillDevice);
// The running program's: the shared system bus, a session bus of its own, /dev/rfkill, MainWindow's
// queue.
std::unique_ptr<PhoneStatus> CreatePhoneStatus();

} // namespace zeplo
