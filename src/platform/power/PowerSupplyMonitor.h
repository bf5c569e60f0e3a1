#pragma once
#include "platform/power/PowerSupply.h"

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zeplo {

// True when a kernel uevent datagram ("ACTION@DEVPATH" then NUL-separated KEY=VALUE fields) is about a
// power supply.
bool IsPowerSupplyUevent(std::string_view datagram);

// The power notification thread: it listens to the kernel's uevents and, after each one about a power
// supply, reads the supplies again and hands the status to the callback on its own thread (which should
// only post it on). It owns its socket and is stopped and joined by Stop or the destructor.
class PowerSupplyMonitor {
public:
    using Callback = std::function<void(const PowerSupplyStatus&)>;

    PowerSupplyMonitor() = default;
    ~PowerSupplyMonitor();
    PowerSupplyMonitor(const PowerSupplyMonitor&) = delete;
    PowerSupplyMonitor& operator=(const PowerSupplyMonitor&) = delete;

    // False when the kernel's uevent socket cannot be opened (power notifications unavailable).
    bool Start(Callback callback, const std::string& root = kPowerSupplyRoot);
    // The same thread on a datagram socket the caller opened (tests feed it recorded uevents). The
    // monitor takes ownership of the socket.
    bool StartOnSocket(int socket, Callback callback, const std::string& root = kPowerSupplyRoot);
    void Stop();
    bool Running() const { return thread_.joinable(); }

private:
    void Listen();

    Callback callback_;
    std::string root_;
    int socket_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

} // namespace zeplo
