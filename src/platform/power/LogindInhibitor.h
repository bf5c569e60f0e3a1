#pragma once
#include <string>

namespace zeplo {

class DbusConnection;

// Keeps the system from sleeping and from idling into suspend while the program runs: a systemd-logind
// "sleep:idle" inhibitor in block mode, held as the file descriptor logind hands out. Closing the
// descriptor is what releases it, so the kernel releases it too if the program dies.
class LogindInhibitor {
public:
    LogindInhibitor() = default;
    ~LogindInhibitor() { Release(); }
    LogindInhibitor(const LogindInhibitor&) = delete;
    LogindInhibitor& operator=(const LogindInhibitor&) = delete;

    // False when logind is absent, refuses, or answers with something other than a descriptor.
    bool Acquire(DbusConnection& systemBus, const std::string& who, const std::string& why);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace zeplo
