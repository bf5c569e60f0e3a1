/*
 * Runs helper programs as child processes and builds a private message bus for tests out of them.
 * The constructor writes a configuration, starts the daemon, reads the bus address from the
 * daemon's standard output and opens a control connection to it. Mock services are then started
 * with that address in their environment, and the control connection is polled to see their names
 * come and go. Waits for processes and names are polling loops with a deadline.
 */
#include "DbusTestBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace zeplo::test {

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

// Reads one line from fd within the time-out.
std::string ReadLine(int fd, int timeoutMs) {
    // An empty result stands for a time-out, a closed pipe or a blank line alike, and a line cut
    // off before its newline is dropped. Polling in slices of 100 ms lets the deadline be checked
    // while the child is silent.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        // Reading single bytes takes nothing beyond the newline. Zero bytes mean that the writer
        // has gone, which ends the wait early when the program could not be run.
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    return {};
}

} // namespace

// True means that the fork worked, not that the program runs: a failed execve shows only later, as
// exit code 127 or a closed pipe. pid_ is overwritten, so an earlier child must be stopped first.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         int* stdoutFd, bool discardErrors) {
    int out[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of other programs started later; the copy that dup2
    // makes for the child's standard output does not inherit the flag.
    if (stdoutFd != nullptr && pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    // The given entries replace inherited ones of the same name: getenv finds the first, so an
    // appended DISPLAY or bus address would otherwise lose to the test's own.
    const auto overridden = [&](std::string_view entry) {
        // The "=" stays in the name, so "DISPLAY=" cannot match a longer name that merely begins
        // with DISPLAY.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& given) { return given.rfind(name, 0) == 0; });
    };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!overridden(*entry)) {
            env.emplace_back(*entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> args;
    args.reserve(argv.size());
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // Taken only once env is complete, because a growing vector moves its strings and would leave
    // these pointers dangling.
    std::vector<char*> envp;
    envp.reserve(env.size());
    for (const auto& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    // The argument and environment arrays are built before the fork, so the child needs no
    // allocation, which could deadlock if another thread held the heap lock.
    pid_ = fork();
    if (pid_ == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(stdoutFd != nullptr ? out[1] : null, STDOUT_FILENO);
        dup2(null, STDIN_FILENO);
        if (discardErrors) {
            dup2(null, STDERR_FILENO);
        }
        execve(args[0], args.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the test.
        _exit(127);
    }
    if (stdoutFd != nullptr) {
        // While the parent held this write end, a reader would never see the end of the output.
        close(out[1]);
        *stdoutFd = out[0];
    }
    return pid_ > 0;
}

void ChildProcess::Stop() {
    // kill with -1 would signal every process the user may signal, and with 0 the test's own
    // process group.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A reaped process id may be given to another process, so it is forgotten here, which also
    // makes a second Stop harmless.
    pid_ = -1;
}

// Looks at the child before the clock, so a time-out of 0 still polls once. A child ended by
// SIGTERM (15) gives 143. Without a child the answer is -1 at once.
int ChildProcess::WaitExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// The child is not reaped and pid_ stays, so WaitExit can still fetch its exit code.
bool ChildProcess::Terminate() {
    return pid_ > 0 && kill(pid_, SIGTERM) == 0;
}

PrivateBus::PrivateBus() {
    if (folder_.empty()) {
        return;
    }
    const std::string config = folder_ + "/bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << folder_
        << "/bus</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    // The daemon may have printed its address before the connection failed; clearing it keeps
    // Address() from naming a bus that is not usable.
    if (!StartDaemon()) {
        address_.clear();
    }
}

// --nofork keeps the daemon the direct child, so that Stop signals the right process, and
// --print-address=1 sends the address into the pipe.
bool PrivateBus::StartDaemon() {
    const std::string config = folder_ + "/bus.conf";
    int out = -1;
    // The daemon warns on every start that it may not raise its descriptor limit, which is harmless here.
    if (!daemon_.Start({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"},
                       {}, &out, true)) {
        return false;
    }
    address_ = ReadLine(out, kStartTimeoutMs);
    close(out);
    if (address_.empty()) {
        return false;
    }
    try {
        control_ = sdbus::createSessionBusConnectionWithAddress(address_);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The old daemon must be gone before Start overwrites its process id. The configuration file is
// reused, so the socket path stays the same. Services are not started again.
bool PrivateBus::Restart() {
    control_.reset();
    daemon_.Stop();
    return StartDaemon();
}

PrivateBus::~PrivateBus() {
    // Services end while their bus is still up, and the daemon goes last.
    services_.clear();
    control_.reset();
    daemon_.Stop();
}

// A failed call counts as no owner.
bool PrivateBus::HasOwner(const std::string& service) {
    bool owned = false;
    return CallFor(&owned, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "NameHasOwner", service) &&
           owned;
}

bool PrivateBus::StartTemplate(const std::string& service, const std::string& templateName) {
    if (!Ok()) {
        return false;
    }
    auto process = std::make_unique<ChildProcess>();
    if (!process->Start({"/usr/bin/python3", "-m", "dbusmock", "--system", "-t", templateName},
                        {"DBUS_SYSTEM_BUS_ADDRESS=" + address_})) {
        return false;
    }
    // Stored before the wait, so that a service that never takes its name is still stopped with
    // the bus.
    services_[service] = std::move(process);
    return WaitUntil([&] { return HasOwner(service); }, kStartTimeoutMs);
}

bool PrivateBus::StopService(const std::string& service) {
    // Erasing destroys the ChildProcess, whose destructor stops and reaps it; the daemon notices
    // the lost connection a little later, hence the wait.
    services_.erase(service);
    return WaitUntil([&] { return !HasOwner(service); });
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once. Its own running time
    // is not bounded.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string SupportFolder() {
    return ZEPLO_SOURCE_DIR "/tests/support";
}

} // namespace zeplo::test
