// The player as a real process: single instance, polite quit, recovery after a crash, the log.
#include "platform/files/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs its own copy of the program in a temporary folder, so the log beside it and the
// runtime and configuration folders are the test's alone.
class ZeploProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.empty());
        for (const char* sub : {"bin", "rt", "cfg", "state", "capture"}) {
            fs::create_directories(root / sub);
        }
        fs::permissions(root / "rt", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / "zeplo", root / "bin" / "zeplo");
        fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / "zeplo-post", root / "bin" / "zeplo-post");
    }
    void TearDown() override {
        for (const pid_t pid : started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    pid_t Start(const std::string& program, std::vector<std::string> args,
                const std::string& errFile = "err") {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", (root / "rt").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
            setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
            setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
            if (!xDisplay.empty()) {
                setenv("DISPLAY", xDisplay.c_str(), 1);
            }
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZEPLO_CAPTURE_DIR", (root / "capture").c_str(), 1);
            const std::string err = (root / errFile).string();
            freopen(err.c_str(), "a", stderr);
            const std::string path = (root / "bin" / program).string();
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            std::string display = "--display";
            std::string sdl = "sdl";
            if (program == "zeplo") { // a window nobody sees is a screen only when asked for
                argv.push_back(display.data());
                argv.push_back(sdl.data());
            }
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        started.push_back(pid);
        return pid;
    }
    // Exit code, or -1 when it did not end within timeoutMs.
    int WaitExit(pid_t pid, int timeoutMs) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(started, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    int Run(const std::string& program, std::vector<std::string> args, int timeoutMs = 5000) {
        return WaitExit(Start(program, std::move(args)), timeoutMs);
    }
    // Whether the process ignores the signal, from the kernel's own record of it.
    static bool IgnoresSignal(pid_t pid, int signal) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigIgn:")) {
                return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
            }
        }
        return false;
    }
    // The player is up once its message socket answers.
    bool WaitUntilListening() {
        for (int i = 0; i < 500; ++i) {
            if (Run("zeplo-post", {"Zeplo", "0x801E"}) == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The log's lines without their time and memory columns.
    std::vector<std::string> LogMessages() {
        // UTF-8, as grep and less read it.
        std::ifstream in(root / "bin" / "zeplo.log", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> messages;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const size_t tab = line.rfind('\t');
            messages.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return messages;
    }
    // Bounds, not speeds: a sanitizer build on a loaded machine is many times slower.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool Logged(const std::string& line) {
        return WaitFor([&] {
            const std::vector<std::string> log = LogMessages();
            return std::ranges::find(log, line) != log.end();
        });
    }
    // One entry of the state the interface thread writes when asked; "(no answer)" when it does not.
    std::string Captured(const std::string& key) {
        const std::string n = std::to_string(++captures);
        const fs::path file = root / "capture" / ("state-" + n + ".txt");
        if (Run("zeplo-post", {"Zeplo", "0x8FF1", n}) == 0) {
            for (int i = 0; i < 1000 && !fs::exists(file); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(key + "=")) {
                return line.substr(key.size() + 1);
            }
        }
        return "(no answer)";
    }
    bool Answers() { return Captured("view") != "(no answer)"; }
    void WriteDebugOn() {
        fs::create_directories(root / "cfg" / "zeplo");
        std::ofstream(root / "cfg" / "zeplo" / "user.reg")
            << "[Software\\Nuvik\\Zeplo]\n\"DebugOn\"=dword:4:00000001\n";
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(root / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    zeplo::test::TempFolder folder_;
    const fs::path root = folder_.Native();
    std::vector<pid_t> started;
    int captures = 0;
    std::string videoDriver = "dummy";
    std::string xDisplay; // DISPLAY for the x11 driver
};

// A private X server on a display number it picks itself; stopped with the test.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x480x24",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        for (size_t used = 0; used + 1 < sizeof number;) {
            const ssize_t got = read(fds[0], number + used, sizeof number - 1 - used);
            if (got <= 0 || std::memchr(number, '\n', used + static_cast<size_t>(got)) != nullptr) {
                break;
            }
            used += static_cast<size_t>(got);
        }
        close(fds[0]);
        if (number[0] >= '0' && number[0] <= '9') {
            display_ = ":" + std::to_string(std::atoi(number));
        }
    }
    ~PrivateXServer() { Kill(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when the server did not start.
    const std::string& Display() const { return display_; }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST_F(ZeploProcess, UnknownOptionPrintsTheUsageAndExits2AndHelpExits0) {
    EXPECT_EQ(Run("zeplo", {"--no-such-option"}), 2);
    EXPECT_NE(ReadFile("err").find("usage: zeplo"), std::string::npos);
    EXPECT_EQ(Run("zeplo", {"--screen", "wide"}), 2);
    EXPECT_EQ(Run("zeplo", {"--help"}), 0);
}

// The copy has no gfx folder beside it: the one line beyond the start's says so.
TEST_F(ZeploProcess, PoliteQuitEndsAnOrderedRunWhoseLogHoldsOnlyTheStartLinesAndQuit) {
    const pid_t player = Start("zeplo", {"--screen", "240x320"});
    ASSERT_TRUE(WaitUntilListening());
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
    EXPECT_EQ(WaitExit(player, 5000), 0);
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], " zeplo v0.10");
    EXPECT_EQ(log[2],
              "The skin folder " + (root / "bin" / "gfx").string() + " is missing: no pictures to draw");
    EXPECT_EQ(log[3], "quit");
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 1) << "the socket went with the player";
}

TEST_F(ZeploProcess, StartsAndQuitsWithAnEmptySkinAndAGarbledLangIniAsWithTheDefaultSkin) {
    WriteDebugOn();
    std::ofstream(root / "bin" / "lang.ini", std::ios::binary)
        << std::string("\xff\x00s_Q\x01\x0d\x00\xfe", 9);
    for (const bool defaultSkin : {false, true}) {
        SCOPED_TRACE(defaultSkin ? "default skin" : "empty gfx folder");
        fs::remove_all(root / "bin" / "gfx");
        fs::create_directories(root / "bin" / "gfx");
        if (defaultSkin) {
            fs::copy(fs::path(ZEPLO_BINARY_DIR) / "gfx", root / "bin" / "gfx");
        }
        const pid_t player = Start("zeplo", {"--screen", "480x640"});
        ASSERT_TRUE(WaitUntilListening());
        EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
        EXPECT_EQ(WaitExit(player, 5000), 0);
        const std::vector<std::string> log = LogMessages();
        EXPECT_NE(std::find(log.begin(), log.end(), "Start loading gfx"), log.end());
        EXPECT_EQ(log.back(), "quit");
    }
}

// The renderer on a driver with GL: built with the address sanitizer, a leak at exit (such as the
// GL driver's memory once SDL has unloaded it) makes the exit code non-zero.
TEST_F(ZeploProcess, AStartAndQuitWithTheGlRendererEndsCleanly) {
    videoDriver = "offscreen";
    const pid_t player = Start("zeplo", {"--screen", "240x320"});
    ASSERT_TRUE(WaitUntilListening());
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
    EXPECT_EQ(WaitExit(player, 10000), 0) << ReadFile("err");
}

// Xlib's answer to a lost server is an exit from inside the call that finds out, with the other
// threads still running, which hung the player; it must shut down in order instead.
TEST_F(ZeploProcess, APlayerWhoseXServerIsKilledShutsDownInOrder) {
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    videoDriver = "x11";
    xDisplay = server.Display();
    fs::create_directories(root / "music");
    WriteDebugOn();
    const pid_t player = Start("zeplo", {"--screen", "240x320", (root / "music").string()});
    ASSERT_TRUE(WaitUntilListening());
    // The window is up once the player has chosen how it draws into it.
    const auto drawing = [](const std::string& line) { return line.starts_with("display: "); };
    // Bounds, not speeds: a sanitizer build on a loaded machine starts many times slower.
    for (int i = 0; i < 3000 && std::ranges::none_of(LogMessages(), drawing); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::ranges::any_of(LogMessages(), drawing));
    // The server may go between the player's check for its hang-up and a write: that write must fail,
    // not end the player by SIGPIPE before it can shut down in order.
    EXPECT_TRUE(IgnoresSignal(player, SIGPIPE));
    server.Kill();
    EXPECT_NE(WaitExit(player, 30000), -1) << "still running with its display gone";
    const std::vector<std::string> log = LogMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "quit") << ReadFile("err");
    EXPECT_NE(ReadFile("err").find("was lost"), std::string::npos) << ReadFile("err");
}

TEST_F(ZeploProcess, ASecondStartShowsTheFirstAndExits0WithinASecond) {
    WriteDebugOn();
    const pid_t first = Start("zeplo", {});
    ASSERT_TRUE(WaitUntilListening());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("zeplo", {}, 3000), 0);
    EXPECT_EQ(Run("zeplo", {"/somewhere/else"}, 3000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x9999"}), 0) << "an unknown message is dropped, not fatal";
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
    EXPECT_EQ(WaitExit(first, 5000), 0);
    const std::vector<std::string> log = LogMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "show request"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "open request: /somewhere/else"), log.end())
        << "the folder is handed over";
}

// "Open with": a first start with a file plays it; a second start with a file hands it over to the
// running copy, which plays it, and ends at once.
TEST_F(ZeploProcess, AStartWithAFilePlaysItAndASecondStartHandsItsFileOver) {
    WriteDebugOn();
    const fs::path album = root / "music" / "Album";
    fs::create_directories(album);
    for (const char* name : {"a.wav", "b.wav"}) {
        fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/audio/pcm16.wav", album / name);
    }
    const pid_t first = Start("zeplo", {(album / "a.wav").string()});
    ASSERT_TRUE(WaitUntilListening());
    EXPECT_TRUE(Logged("Play:" + (album / "a.wav").string() + " 0"));
    EXPECT_EQ(Run("zeplo", {(album / "b.wav").string()}, 3000), 0);
    EXPECT_TRUE(Logged("open request: " + (album / "b.wav").string()));
    EXPECT_TRUE(Logged("Play:" + (album / "b.wav").string() + " 0"));
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
    EXPECT_EQ(WaitExit(first, 5000), 0);
}

// A handed-over file whose read blocks (a FIFO nobody writes, as a file on a stalled mount would
// behave) is judged off the interface thread, at a first start with it and at a second start: the
// window keeps answering, a file handed over meanwhile plays, and SIGTERM still ends the player.
TEST_F(ZeploProcess, AHandedOverFileWhoseReadBlocksFreezesNothingAndTermStillEndsThePlayer) {
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    videoDriver = "x11";
    xDisplay = server.Display();
    WriteDebugOn();
    const fs::path album = root / "music" / "Album";
    const fs::path other = root / "music" / "Other";
    fs::create_directories(album);
    fs::create_directories(other);
    const std::string stuck = (album / "stuck.wav").string();
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    const std::string playable = (other / "a.wav").string();
    fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/audio/pcm16.wav", playable);

    const pid_t player = Start("zeplo", {"--screen", "240x320", stuck});
    ASSERT_TRUE(WaitUntilListening());
    EXPECT_TRUE(Answers()) << "while the start's own file is judged";
    EXPECT_EQ(Run("zeplo", {stuck}, 3000), 0);
    EXPECT_TRUE(Logged("open request: " + stuck));
    EXPECT_TRUE(Answers()) << "while the handed-over file is judged";
    EXPECT_EQ(Run("zeplo", {playable}, 3000), 0);
    EXPECT_TRUE(Logged("Play:" + playable + " 0")) << "not held up by the blocked ones";
    EXPECT_EQ(Run("zeplo", {album.string()}, 3000), 0);
    EXPECT_TRUE(WaitFor([&] { return Captured("browse") == (root / "music").string(); }))
        << "a folder handed over is listed, its FIFO only named";
    EXPECT_EQ(Captured("files"), "1");

    ASSERT_EQ(kill(player, SIGTERM), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitExit(player, 10000), 0) << "SIGTERM is the ordered shutdown";
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("the player ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
}

TEST_F(ZeploProcess, AStartAfterAKilledPlayerRuns) {
    const pid_t crashed = Start("zeplo", {});
    ASSERT_TRUE(WaitUntilListening());
    kill(crashed, SIGKILL);
    EXPECT_EQ(WaitExit(crashed, 2000), 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(root / "rt" / "zeplo" / "Zeplo")) << "the crash leaves its socket behind";
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 1);

    const pid_t next = Start("zeplo", {});
    ASSERT_TRUE(WaitUntilListening());
    EXPECT_EQ(WaitExit(next, 200), -1) << "the next start keeps running";
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "0x10"}), 0);
    EXPECT_EQ(WaitExit(next, 5000), 0);
}

TEST_F(ZeploProcess, PostUsageErrorsExit2) {
    EXPECT_EQ(Run("zeplo-post", {}), 2);
    EXPECT_EQ(Run("zeplo-post", {"Zeplo"}), 2);
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "twelve"}), 2);
    EXPECT_EQ(Run("zeplo-post", {"../Zeplo", "16"}), 2);
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "16", "1", "2", "3"}), 2);
    EXPECT_EQ(Run("zeplo-post", {"Zeplo", "16", "0x"}), 2);
    EXPECT_EQ(Run("zeplo-post", {"Nobody", "16"}), 1);
}

} // namespace
