#pragma once
#include <sdbus-c++/sdbus-c++.h>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/TempFolder.h"

namespace zeplo::test {

// A child process that is always stopped: SIGTERM, a bounded wait, then SIGKILL.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a full path) with extra environment entries "NAME=value"; its standard output goes
    // to *stdoutFd when given (the caller closes it), else to /dev/null; its standard error stays the
    // test's unless discarded.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int* stdoutFd = nullptr, bool discardErrors = false);
    void Stop();
    // Sends SIGTERM and leaves it at that.
    bool Terminate();
    bool Running() const { return pid_ > 0; }
    // Its exit code once it has ended by itself (128 + the signal that ended it), or -1 when it still
    // runs after timeoutMs.
    int WaitExit(int timeoutMs);

private:
    pid_t pid_ = -1;
};

// A private dbus-daemon on a socket in a temporary folder, with python3-dbusmock services on it. The
// services think it is the system bus. Everything started is stopped by the destructor.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Ok() const { return !address_.empty() && control_ != nullptr; }
    const std::string& Address() const { return address_; }
    const std::string& Folder() const { return folder_; }

    // Runs dbusmock with a template (a name it ships or the path of a template file) and waits until
    // `service` is on the bus.
    bool StartTemplate(const std::string& service, const std::string& templateName);
    // Ends the service's process (as a crash would) and waits until the name is gone.
    bool StopService(const std::string& service);
    bool HasOwner(const std::string& service);
    // Ends the daemon (every connection to it is lost) and starts a new one on the same address.
    bool Restart();

    // A method call on the test's own connection; false when it fails.
    template <typename... Args>
    bool Call(const std::string& service, const std::string& path, const std::string& interface,
              const std::string& method, const Args&... args) {
        try {
            auto proxy = sdbus::createProxy(*control_, service, path);
            auto call = proxy->createMethodCall(interface, method);
            ((call << args), ...);
            proxy->callMethod(call);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    template <typename Result, typename... Args>
    bool CallFor(Result* result, const std::string& service, const std::string& path,
                 const std::string& interface, const std::string& method, const Args&... args) {
        try {
            auto proxy = sdbus::createProxy(*control_, service, path);
            auto call = proxy->createMethodCall(interface, method);
            ((call << args), ...);
            auto reply = proxy->callMethod(call);
            reply >> *result;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Properties.Set on a dbusmock object, which also sends PropertiesChanged.
    bool SetProperty(const std::string& service, const std::string& path, const std::string& interface,
                     const std::string& name, const sdbus::Variant& value) {
        return Call(service, path, "org.freedesktop.DBus.Properties", "Set", interface, name, value);
    }

private:
    bool StartDaemon();

    TempFolder temp_;
    const std::string folder_ = temp_.Native();
    std::string address_;
    ChildProcess daemon_;
    std::map<std::string, std::unique_ptr<ChildProcess>> services_;
    std::unique_ptr<sdbus::IConnection> control_;
};

// Waits, in short steps and at most timeoutMs, until the condition holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// The folder of the test support files (the dbusmock templates of our own).
std::string SupportFolder();

} // namespace zeplo::test
