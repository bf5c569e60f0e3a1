// The real player on a private session bus under Xvfb, driven by playerctl and by plain D-Bus calls:
// every command checked against the player's own state (its settings file, its captured interface
// state, what playerctl reads back), every change seen by a following playerctl, bad input answered
// with the standard errors, streams opened by URL from loopback stations, and the bus lost and back.
#include "platform/files/TempFolder.h"
#include "support/DbusTestBus.h"
#include "support/IcyMetadata.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zeplo {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::WaitUntil;

constexpr char kName[] = "org.mpris.MediaPlayer2.zeplo";
constexpr char kPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";
constexpr int kCommandMs = 10000;

// Reads what a child writes until it closes its output or the time is up.
class OutputReader {
public:
    explicit OutputReader(int fd) : fd_(fd) {}
    ~OutputReader() { close(fd_); }
    OutputReader(const OutputReader&) = delete;
    OutputReader& operator=(const OutputReader&) = delete;

    // Reads for at most timeoutMs, or until the output ends; true at the end.
    bool ReadFor(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0) {
                continue;
            }
            char buffer[512];
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return true;
            }
            text_.append(buffer, static_cast<size_t>(got));
        }
        return false;
    }
    // Waits until a whole line of the output begins with start.
    bool WaitForLine(const std::string& start, int timeoutMs = kCommandMs) {
        return WaitUntil(
            [&] {
                ReadFor(20);
                const std::string all = "\n" + text_;
                const size_t at = all.find("\n" + start);
                return at != std::string::npos && all.find('\n', at + 1) != std::string::npos;
            },
            timeoutMs);
    }
    const std::string& Text() const { return text_; }

private:
    int fd_;
    std::string text_;
};

// A station on the loopback interface: the fixture MP3 over and over, each run sent whole unless the
// player has hung up. With a title the ICY metadata carry it, at the first block and then unchanged.
class Station {
public:
    Station(const std::string& name, const std::string& title, int runs)
        : server_([=](test::LoopbackConnection& connection, const std::string&) {
              std::ifstream in(ZEPLO_SOURCE_DIR "/tests/fixtures/mp3/cbr128.mp3", std::ios::binary);
              const std::string mp3{std::istreambuf_iterator<char>(in), {}};
              std::string head = "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: " + name + "\r\n";
              if (!title.empty()) {
                  head += "icy-metaint: " + std::to_string(kMetaInt) + "\r\n";
              }
              std::string stream;
              for (int i = 0; i < runs; ++i) {
                  stream += mp3;
              }
              if (!title.empty()) {
                  std::string interleaved;
                  for (size_t at = 0; at < stream.size(); at += kMetaInt) {
                      interleaved += stream.substr(at, kMetaInt);
                      interleaved +=
                          at == 0 ? test::MetaBlock("StreamTitle='" + title + "';") : std::string(1, '\0');
                  }
                  stream = std::move(interleaved);
              }
              if (!connection.Send(head + "\r\n")) {
                  return;
              }
              for (size_t at = 0; at < stream.size(); at += 4096) {
                  if (!connection.Send(std::string_view(stream).substr(at, 4096))) {
                      return;
                  }
              }
          }) {}
    std::string Url() const { return server_.Url("/live"); }
    int Connections() const { return server_.Connections(); }

private:
    static constexpr size_t kMetaInt = 8192;
    test::LoopbackServer server_;
};

// The Seeked signals of the player, caught on a connection of the test's own.
class SeekedWatcher {
public:
    explicit SeekedWatcher(const std::string& address)
        : connection_(sdbus::createSessionBusConnectionWithAddress(address)),
          slot_(
              connection_->addMatch("type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'",
                                    [this](sdbus::Message& signal) {
                                        int64_t position = 0;
                                        signal >> position;
                                        std::lock_guard lock(mutex_);
                                        positions_.push_back(position);
                                    })) {
        connection_->enterEventLoopAsync();
    }
    ~SeekedWatcher() { connection_->leaveEventLoop(); }
    SeekedWatcher(const SeekedWatcher&) = delete;
    SeekedWatcher& operator=(const SeekedWatcher&) = delete;

    // The positions announced, once there is one (or the time is up).
    std::vector<int64_t> WaitForAny() {
        WaitUntil([&] {
            std::lock_guard lock(mutex_);
            return !positions_.empty();
        });
        std::lock_guard lock(mutex_);
        return positions_;
    }

private:
    std::unique_ptr<sdbus::IConnection> connection_;
    sdbus::Slot slot_;
    std::mutex mutex_;
    std::vector<int64_t> positions_;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(("timeout 60 sh -c '" + command + "'").c_str()), 0) << command;
}

class MprisPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.Ok());
        ASSERT_FALSE(root_.Native().empty());
        for (const char* sub :
             {"bin", "rt", "cfg", "state", "cache", "capture", "music/Alpha", "music/Beta"}) {
            fs::create_directories(Root(sub));
        }
        fs::permissions(Root("rt"), fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / "zeplo", Root("bin/zeplo"));
        fs::copy(fs::path(ZEPLO_BINARY_DIR) / "gfx", Root("bin/gfx"), fs::copy_options::recursive);
        // As installed: the formats the bus announces are those of the engine and its plug-ins.
        for (const char* plugin : {"zeplo-flac.so", "zeplo-opus.so", "zeplo-ffmpeg.so"}) {
            fs::copy_file(fs::path(ZEPLO_BINARY_DIR) / plugin, Root(std::string("bin/") + plugin));
        }
        // Three tagged 30-second tracks and a cover in one album, a fourth track in another.
        for (int i = 1; i <= 3; ++i) {
            MakeTrack("music/Alpha/0" + std::to_string(i) + ".ogg", "Song " + std::to_string(i), i);
        }
        MakeTrack("music/Beta/01.ogg", "Other", 1);
        fs::copy_file(fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/images/baseline.jpg",
                      Root("music/Alpha/cover.jpg"));
        std::ofstream(Root("music/Beta/notes.ogg")) << "not music, though named so\n";

        int displayFd = -1;
        ASSERT_TRUE(xvfb_.Start(
            {"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x800x24"}, {},
            &displayFd, true));
        OutputReader display(displayFd);
        ASSERT_TRUE(WaitUntil([&] {
            display.ReadFor(20);
            return display.Text().find('\n') != std::string::npos;
        }));
        environment_ = {"DISPLAY=:" + Trimmed(display.Text()),
                        // Without the daemon's guid, so a new daemon on the same socket is the same bus.
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus_.Folder() + "/bus",
                        "XDG_RUNTIME_DIR=" + Root("rt"), "XDG_CONFIG_HOME=" + Root("cfg"),
                        "XDG_STATE_HOME=" + Root("state"), "XDG_CACHE_HOME=" + Root("cache"),
                        "ZEPLO_CAPTURE_DIR=" + Root("capture"), "SDL_AUDIODRIVER=dummy"};
        ASSERT_TRUE(player_.Start({Root("bin/zeplo"), Root("music")}, environment_));
        ASSERT_TRUE(WaitUntil([&] { return bus_.HasOwner(kName); }, kCommandMs)) << "the player took no name";
    }

    std::string Root(const std::string& name) const { return root_.Native(name); }

    void MakeTrack(const std::string& name, const std::string& title, int number) {
        const std::string wav = Root("tone.wav");
        Shell("sox -n -r 22050 -c 1 -b 16 " + wav + " synth 30 sine " + std::to_string(300 + 100 * number) +
              " && oggenc -Q -q 0 -t \"" + title + "\" -a \"The Artist\" -l \"Alpha Album\" -N " +
              std::to_string(number) + " -o " + Root(name) + " " + wav);
    }

    // playerctl's answer, without its last line break.
    std::string Playerctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"/usr/bin/playerctl", "-p", "zeplo"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess process;
        int out = -1;
        if (!process.Start(argv, environment_, &out, true)) {
            return "(not started)";
        }
        OutputReader reader(out);
        reader.ReadFor(kCommandMs);
        return Trimmed(reader.Text());
    }
    bool WaitForPlayerctl(const std::vector<std::string>& args, const std::string& expected) {
        return WaitUntil([&] { return Playerctl(args) == expected; }, kCommandMs);
    }
    double Position() { return std::atof(Playerctl({"position"}).c_str()); }

    // A value of the settings file, which the player writes soon after every change.
    std::string Setting(const std::string& name) {
        std::ifstream in(Root("cfg/zeplo/user.reg"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("\"" + name + "\"=", 0) == 0) {
                return line.substr(line.rfind(':') + 1);
            }
        }
        return {};
    }
    bool WaitForSetting(const std::string& name, const std::string& value) {
        return WaitUntil([&] { return Setting(name) == value; }, kCommandMs);
    }

    // One entry of the interface state the player writes on request.
    std::string Captured(const std::string& key) {
        const std::string n = std::to_string(++captures_);
        ChildProcess post;
        EXPECT_TRUE(post.Start({ZEPLO_BINARY_DIR "/zeplo-post", "Zeplo", "0x8FF1", n}, environment_));
        const std::string file = Root("capture/state-" + n + ".txt");
        if (!WaitUntil([&] { return fs::exists(file); }, kCommandMs)) {
            return "(no capture)";
        }
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(key + "=", 0) == 0) {
                return line.substr(key.size() + 1);
            }
        }
        return {};
    }

    // A call from the test's own connection; the D-Bus error's name, or empty when it succeeded.
    template <typename... Args>
    std::string CallError(const char* interface, const char* method, const Args&... args) {
        try {
            auto connection = sdbus::createSessionBusConnectionWithAddress(bus_.Address());
            auto proxy = sdbus::createProxy(*connection, kName, kPath);
            auto call = proxy->createMethodCall(interface, method);
            ((call << args), ...);
            proxy->callMethod(call);
            return {};
        } catch (const sdbus::Error& error) {
            return error.getName();
        }
    }
    std::string SetError(const char* property, const sdbus::Variant& value) {
        return CallError("org.freedesktop.DBus.Properties", "Set", std::string(kPlayer),
                         std::string(property), value);
    }

    void OpenAndWaitForSong2() {
        ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Alpha/02.ogg")}), "");
        ASSERT_TRUE(WaitForPlayerctl({"status"}, "Playing"));
        ASSERT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 2"));
    }

    test::PrivateBus bus_;
    test::TempFolder root_;
    ChildProcess xvfb_;
    ChildProcess player_;
    std::vector<std::string> environment_;
    int captures_ = 0;
};

TEST_F(MprisPlayerTest, PlayerctlDrivesThePlayerAndFollowsEveryChange) {
    ChildProcess follow;
    int followFd = -1;
    ASSERT_TRUE(follow.Start({"/usr/bin/playerctl", "-p", "zeplo", "--follow", "metadata", "--format",
                              "{{status}}|{{title}}|{{loop}}|{{shuffle}}|{{volume}}"},
                             environment_, &followFd, true));
    OutputReader changes(followFd);
    EXPECT_EQ(Playerctl({"status"}), "Stopped");

    // A file opened by URI plays with its folder as the play list, as a tap on its row would.
    OpenAndWaitForSong2();
    EXPECT_EQ(Playerctl({"metadata", "--format", "{{title}} {{artist}} {{album}}"}),
              "Song 2 The Artist Alpha Album");
    EXPECT_EQ(Playerctl({"metadata", "mpris:artUrl"}), "file://" + Root("music/Alpha/cover.jpg"));
    EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "2");
    EXPECT_EQ(Captured("current"), Root("music/Alpha/02.ogg"));
    EXPECT_EQ(Captured("album_tracks"), "3");
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 2|None|false|0.8")) << changes.Text();

    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Paused"));
    EXPECT_EQ(Captured("paused"), "1");
    EXPECT_TRUE(changes.WaitForLine("Paused|Song 2|None|false|0.8")) << changes.Text();
    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Playing"));
    EXPECT_EQ(Captured("paused"), "0");

    // Previous goes back only within a track's first seconds, so the checks wait until it is back.
    Playerctl({"next"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 3"));
    Playerctl({"previous"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 2"));
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 3|None|false|0.8")) << changes.Text();
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 2|None|false|0.8")) << changes.Text();
    EXPECT_EQ(Captured("current"), Root("music/Alpha/02.ogg"));

    {
        SeekedWatcher seeked(bus_.Address());
        Playerctl({"position", "10"});
        EXPECT_TRUE(WaitUntil([&] { return Position() >= 9.5; }, kCommandMs)) << Position();
        EXPECT_LT(Position(), 14.0);
        const std::vector<int64_t> positions = seeked.WaitForAny();
        ASSERT_FALSE(positions.empty());
        // Where the seek landed: the Ogg module seeks to a page, up to a couple of seconds early at
        // this low bit rate.
        EXPECT_NEAR(static_cast<double>(positions.front()), 9e6, 1.5e6);
    }

    // The volume as the volume keys store it: 0.5 of 255.
    Playerctl({"volume", "0.5"});
    EXPECT_TRUE(WaitForSetting("MusicVolume", "00000080"));
    EXPECT_EQ(Captured("volume"), "128");
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 2|None|false|0.5019")) << changes.Text();

    Playerctl({"loop", "Playlist"});
    EXPECT_TRUE(WaitForSetting("RepeatAlbum", "00000001"));
    EXPECT_EQ(Playerctl({"loop"}), "Playlist");
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 2|Playlist|false|0.5019")) << changes.Text();
    Playerctl({"shuffle", "On"});
    EXPECT_TRUE(WaitForSetting("PlayShuffle", "00000001"));
    EXPECT_EQ(Playerctl({"shuffle"}), "On");
    EXPECT_TRUE(changes.WaitForLine("Playing|Song 2|Playlist|true|0.5019")) << changes.Text();

    Playerctl({"stop"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Stopped"));
    EXPECT_LT(Position(), 1.0);
    EXPECT_TRUE(changes.WaitForLine("Stopped|Song 2|Playlist|true|0.5019")) << changes.Text();
    Playerctl({"play"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Playing"));
}

TEST_F(MprisPlayerTest, TheRootInterfaceNamesThePlayerAndItsFormatsAsTheDesktopEntryDoes) {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus_.Address());
    auto proxy = sdbus::createProxy(*connection, kName, kPath);
    const auto get = [&](const char* property) {
        return proxy->getProperty(property).onInterface("org.mpris.MediaPlayer2");
    };
    EXPECT_EQ(get("Identity").get<std::string>(), "Zeplo");
    EXPECT_EQ(get("DesktopEntry").get<std::string>(), "zeplo");
    EXPECT_TRUE(get("CanQuit").get<bool>());
    EXPECT_TRUE(get("CanRaise").get<bool>());
    EXPECT_FALSE(get("HasTrackList").get<bool>());
    EXPECT_EQ(get("SupportedUriSchemes").get<std::vector<std::string>>(),
              (std::vector<std::string>{"file", "http", "https"}));
    // The same types: the plug-ins' come in the order the folder lists them.
    std::ifstream desktop(ZEPLO_SOURCE_DIR "/share/zeplo.desktop");
    std::vector<std::string> entryTypes;
    for (std::string line; std::getline(desktop, line);) {
        if (line.rfind("MimeType=", 0) == 0) {
            std::istringstream list(line.substr(9));
            for (std::string type; std::getline(list, type, ';');) {
                entryTypes.push_back(type);
            }
        }
    }
    std::vector<std::string> busTypes = get("SupportedMimeTypes").get<std::vector<std::string>>();
    std::sort(entryTypes.begin(), entryTypes.end());
    std::sort(busTypes.begin(), busTypes.end());
    EXPECT_EQ(busTypes, entryTypes);

    // Raise shows the window as a second start does; Quit is the ordered shutdown.
    EXPECT_EQ(CallError("org.mpris.MediaPlayer2", "Raise"), "");
    EXPECT_EQ(CallError("org.mpris.MediaPlayer2", "Quit"), "");
    EXPECT_TRUE(WaitUntil([&] { return !bus_.HasOwner(kName); }, kCommandMs));
}

// A quit while a track plays is as clean as any: the engine, the output and the audio system are let go
// in order, so the exit code is 0 (under a sanitizer, with nothing leaked).
TEST_F(MprisPlayerTest, AQuitWhileATrackPlaysEndsTheProgramCleanly) {
    OpenAndWaitForSong2();
    EXPECT_EQ(CallError("org.mpris.MediaPlayer2", "Quit"), "");
    EXPECT_EQ(player_.WaitExit(kCommandMs), 0);
}

// A format a plug-in plays is listed, so a file of it opened by URI is found in its folder and plays.
TEST_F(MprisPlayerTest, OpensAFileThatAPluginPlays) {
    fs::create_directories(Root("music/Gamma"));
    Shell("sox -n -r 22050 -c 1 -b 16 --comment TITLE=Lossless " + Root("music/Gamma/01.flac") +
          " synth 30 sine 500");
    ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Gamma/01.flac")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Playing"));
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Lossless"));
    EXPECT_EQ(Captured("current"), Root("music/Gamma/01.flac"));
}

TEST_F(MprisPlayerTest, BadInputGetsTheStandardErrorsOrChangesNothing) {
    OpenAndWaitForSong2();
    const std::string invalid = "org.freedesktop.DBus.Error.InvalidArgs";
    const std::string failed = "org.freedesktop.DBus.Error.Failed";
    EXPECT_EQ(CallError(kPlayer, "Seek", std::string("ten")), invalid);
    EXPECT_EQ(CallError(kPlayer, "SetPosition", int64_t{5}), invalid);
    EXPECT_EQ(SetError("Volume", sdbus::Variant(std::string("loud"))), invalid);
    EXPECT_EQ(SetError("Shuffle", sdbus::Variant(int32_t{1})), invalid);

    struct UriCase {
        std::string uri;
        std::string error;
    };
    const UriCase uris[] = {
        {"music/Alpha/01.ogg", invalid},
        {"gopher://host/01.ogg", "org.freedesktop.DBus.Error.NotSupported"},
        {"http:///stream", invalid},
        {"file://" + Root("music/Alpha/missing.ogg"), "org.freedesktop.DBus.Error.FileNotFound"},
        {"file://" + Root("music/Alpha"), invalid},
        // Judged before anything changes: what will not play is an error, and the track plays on.
        {"file://" + Root("music/Beta/notes.ogg"), failed},
        {"http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/closed", failed},
        {"https://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/closed", failed},
    };
    for (const UriCase& c : uris) {
        EXPECT_EQ(CallError(kPlayer, "OpenUri", c.uri), c.error) << c.uri;
    }
    EXPECT_EQ(Playerctl({"metadata", "--format", "{{title}}|{{status}}"}), "Song 2|Playing");

    // A stale track id and positions outside the track are ignored.
    const std::string staleId = "/org/mpris/MediaPlayer2/Track/999";
    EXPECT_EQ(CallError(kPlayer, "SetPosition", sdbus::ObjectPath(staleId), int64_t{20'000'000}), "");
    EXPECT_EQ(Playerctl({"metadata", "title"}), "Song 2");
    EXPECT_LT(Position(), 8.0);
    std::string id = Playerctl({"metadata", "mpris:trackid"}); // quoted, as playerctl prints paths
    std::erase(id, '\'');
    EXPECT_EQ(id.rfind("/org/zeplo/Zeplo/Track/", 0), 0u) << "MPRIS keeps /org/mpris for itself: " << id;
    const sdbus::ObjectPath currentId(id);
    EXPECT_EQ(CallError(kPlayer, "SetPosition", currentId, int64_t{-1}), "");
    EXPECT_EQ(CallError(kPlayer, "SetPosition", currentId, int64_t{31'000'000}), "");
    EXPECT_LT(Position(), 8.0);
    EXPECT_EQ(CallError(kPlayer, "SetPosition", currentId, int64_t{20'000'000}), "");
    EXPECT_TRUE(WaitUntil([&] { return Position() >= 19.5; }, kCommandMs)) << Position();

    // Before the start is the start; past the end is the next track.
    EXPECT_EQ(CallError(kPlayer, "Seek", INT64_MIN), "");
    EXPECT_TRUE(WaitUntil([&] { return Position() < 2.0; }, kCommandMs)) << Position();
    EXPECT_EQ(CallError(kPlayer, "Seek", INT64_MAX), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 3"));

    // Volumes outside 0..1 are held to it; an unknown loop status changes nothing.
    EXPECT_EQ(SetError("Volume", sdbus::Variant(-3.0)), "");
    EXPECT_TRUE(WaitForSetting("MusicVolume", "00000000"));
    EXPECT_EQ(SetError("LoopStatus", sdbus::Variant(std::string("Sometimes"))), "");
    EXPECT_EQ(Playerctl({"loop"}), "None");
    EXPECT_EQ(Playerctl({"status"}), "Playing");
}

TEST_F(MprisPlayerTest, AStreamPlaysOnTheNowPlayingScreenOutsideThePlayListUntilAFileIsOpened) {
    OpenAndWaitForSong2();
    const auto trackLoaded = [&] { return Captured("track_loaded"); };

    // The stream replaces the track and shows on the now-playing screen: the station, its title, the
    // skin's picture; the play queue holds no track while it plays.
    const Station live("Loop FM", "Now On Air", 120);
    EXPECT_EQ(Playerctl({"open", live.Url()}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{title}}|{{album}}|{{xesam:url}}|{{status}}"},
                                 "Now On Air|Loop FM|" + live.Url() + "|Playing"))
        << Playerctl({"metadata"});
    EXPECT_EQ(Playerctl({"metadata", "mpris:length"}), "");
    EXPECT_EQ(Playerctl({"metadata", "mpris:artUrl"}), "file://" + Root("bin/gfx/pmusic.png"));
    EXPECT_EQ(trackLoaded(), "0");
    EXPECT_EQ(Captured("view"), "2");
    EXPECT_EQ(Captured("stream"), live.Url());
    EXPECT_EQ(Captured("shown_artist"), "Loop FM");
    EXPECT_EQ(Captured("shown_title"), "Now On Air");
    EXPECT_TRUE(WaitUntil([&] { return Position() > 0.5; }, kCommandMs)) << Position();

    // A live stream cannot be held: its pause stops it and play connects again; so do the keys.
    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Stopped"));
    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{title}}|{{status}}"}, "Now On Air|Playing"));
    EXPECT_EQ(live.Connections(), 3) << "judged, played, played again";
    ChildProcess key;
    ASSERT_TRUE(key.Start({ZEPLO_BINARY_DIR "/zeplo-post", "Zeplo", "0x0111", "101"}, environment_));
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Stopped"));

    // A URL the engine cannot hold (longer than its stream texts) is refused, and what plays stays.
    EXPECT_EQ(CallError(kPlayer, "OpenUri", "http://127.0.0.1/" + std::string(300, 'x')),
              "org.freedesktop.DBus.Error.Failed");
    EXPECT_EQ(Captured("stream"), live.Url());

    // A station without titles is shown by its name; its end is said and moves no play list on.
    const Station brief("Short FM", "", 2);
    EXPECT_EQ(Playerctl({"open", brief.Url()}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{title}}|{{album}}"}, "Short FM|Short FM"))
        << Playerctl({"metadata"});
    EXPECT_TRUE(WaitForPlayerctl({"status"}, "Stopped")) << Playerctl({"metadata"});
    EXPECT_TRUE(
        WaitUntil([&] { return Captured("shown_title") == "The station ended the stream"; }, kCommandMs));
    EXPECT_EQ(trackLoaded(), "0");
    EXPECT_EQ(Captured("current"), Root("music/Alpha/02.ogg"));

    // A file opened by URI returns to the play list.
    ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Alpha/01.ogg")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{title}}|{{status}}"}, "Song 1|Playing"));
    EXPECT_EQ(trackLoaded(), "1");
    Playerctl({"next"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 2"));
}

// The desktop's lock screen shows what the now-playing screen shows: a folder's picture whatever the
// case of its name, the picture inside a track (written once into the cache), and a jump back to a
// track's start is announced.
TEST_F(MprisPlayerTest, TheArtUrlIsThePictureTheScreenShowsAndARestartIsAnnounced) {
    const std::string picture = fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/images/baseline.jpg";
    fs::create_directories(Root("music/Gamma"));
    fs::create_directories(Root("music/Delta"));
    for (const char* name : {"music/Gamma/01.mp3", "music/Gamma/02.mp3", "music/Delta/01.mp3"}) {
        Shell("sox -n -r 22050 -c 1 -b 16 " + Root("tone.wav") + " synth 30 sine 440 && lame --quiet --ti " +
              picture + " " + Root("tone.wav") + " " + Root(name));
    }
    fs::copy_file(picture, Root("music/Delta/Folder.JPG"));
    const auto cached = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Root("cache/zeplo/covers"))) {
            files.push_back(entry.path().string());
        }
        return files;
    };

    ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Gamma/01.mp3")}), "");
    ASSERT_TRUE(WaitForPlayerctl({"status"}, "Playing"));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Root("cache/zeplo/covers")) && cached().size() == 1; }));
    const std::string art = cached().front();
    EXPECT_EQ(Playerctl({"metadata", "mpris:artUrl"}), "file://" + art);
    std::ifstream written(art, std::ios::binary);
    std::ifstream original(picture, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(written), {}) ==
                std::string(std::istreambuf_iterator<char>(original), {}));
    Playerctl({"next"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "xesam:url"}, "file://" + Root("music/Gamma/02.mp3")));
    EXPECT_EQ(Playerctl({"metadata", "mpris:artUrl"}), "file://" + art);
    EXPECT_EQ(cached().size(), 1u) << "the same picture is written once";

    ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Delta/01.mp3")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "mpris:artUrl"}, "file://" + Root("music/Delta/Folder.JPG")));

    // Previous late in a track starts it again: the same track, its position back at the start.
    SeekedWatcher seeked(bus_.Address());
    ASSERT_TRUE(WaitUntil([&] { return Position() > 3.5; }, kCommandMs));
    Playerctl({"previous"});
    const std::vector<int64_t> positions = seeked.WaitForAny();
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.back(), 1'500'000);
    EXPECT_EQ(Playerctl({"metadata", "xesam:url"}), "file://" + Root("music/Delta/01.mp3"));
}

// The picture inside a track of each kind the plug-ins and the player read (Opus and Ogg Vorbis
// METADATA_BLOCK_PICTURE, MPEG-4 covr, FLAC PICTURE) is what the remote is given.
TEST_F(MprisPlayerTest, ThePictureInsideATrackOfEachKindIsServed) {
    const std::string images = fs::path(ZEPLO_SOURCE_DIR) / "tests/fixtures/images/";
    const std::string wav = Root("tone.wav");
    Shell("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 20 sine 440");
    const std::string ffmpeg = "ffmpeg -v error -y -i " + wav + " -i ";
    struct Kind {
        const char* Track;
        const char* Picture;
        std::string Make; // the picture's path follows
    };
    const Kind kinds[] = {
        {"music/Opus/01.opus", "cover600x400.jpg", "opusenc --quiet --picture "},
        {"music/M4A/01.m4a", "small100x50.png", ffmpeg},
        {"music/FLAC/01.flac", "grey.jpg", ffmpeg},
        {"music/Ogg/01.ogg", "progressive.jpg", ""},
    };
    for (const Kind& kind : kinds) {
        const std::string track = Root(kind.Track);
        const std::string picture = images + kind.Picture;
        fs::create_directories(fs::path(track).parent_path());
        if (kind.Make.empty()) {
            // The FLAC picture block of a front cover, which vorbiscomment is given in base64.
            std::ifstream in(picture, std::ios::binary);
            const std::string data{std::istreambuf_iterator<char>(in), {}};
            std::string block;
            auto word = [&block](uint32_t v) {
                for (int shift : {24, 16, 8, 0}) {
                    block.push_back(static_cast<char>(v >> shift));
                }
            };
            word(3);
            word(10);
            block += "image/jpeg";
            for (int i = 0; i < 5; ++i) {
                word(0);
            }
            word(static_cast<uint32_t>(data.size()));
            std::ofstream(Root("block.bin"), std::ios::binary) << block << data;
            Shell("sox " + wav + " " + track +
                  " && vorbiscomment -a -t \"METADATA_BLOCK_PICTURE=$(base64 -w0 " + Root("block.bin") +
                  ")\" " + track);
        } else if (kind.Make == ffmpeg) {
            Shell(ffmpeg + picture + " -map 0 -map 1 -c:v copy -disposition:v attached_pic " +
                  (std::string(kind.Track).ends_with(".m4a") ? "-c:a aac " : "-c:a flac ") + track);
        } else {
            Shell(kind.Make + picture + " " + wav + " " + track);
        }
    }
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Track);
        ASSERT_EQ(Playerctl({"open", "file://" + Root(kind.Track)}), "");
        ASSERT_TRUE(WaitForPlayerctl({"metadata", "xesam:url"}, "file://" + Root(kind.Track)));
        std::string art;
        ASSERT_TRUE(WaitUntil([&] {
            art = Playerctl({"metadata", "mpris:artUrl"});
            return art.starts_with("file://" + Root("cache/zeplo/covers/"));
        }));
        std::ifstream served(art.substr(7), std::ios::binary);
        std::ifstream original(images + kind.Picture, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(served), {}) ==
                    std::string(std::istreambuf_iterator<char>(original), {}));
    }
}

// Play lists as people paste them, by URL and as files: the first station that answers plays.
TEST_F(MprisPlayerTest, APlayListOpensItsFirstStationThatAnswers) {
    OpenAndWaitForSong2();
    const Station live("Listed FM", "", 120);
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/gone";
    test::LoopbackServer lists([&](test::LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n[playlist]\r\nFile1=" + dead +
               "\r\nFile2=" + live.Url() + "\r\n");
    });
    EXPECT_EQ(Playerctl({"open", lists.Url("/radio.pls")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{album}}|{{status}}"}, "Listed FM|Playing"));
    EXPECT_EQ(live.Connections(), 2) << "once to judge, once to play";

    ASSERT_EQ(Playerctl({"open", "file://" + Root("music/Alpha/01.ogg")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 1"));
    std::ofstream(Root("music/radio.m3u")) << "#EXTM3U\n" << dead << "\n" << live.Url() << "\n";
    EXPECT_EQ(Playerctl({"open", "file://" + Root("music/radio.m3u")}), "");
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "--format", "{{album}}|{{status}}"}, "Listed FM|Playing"));

    // A list of nothing that answers is an error, and the station plays on.
    std::ofstream(Root("music/dead.pls")) << "[playlist]\nFile1=" << dead << "\n";
    EXPECT_EQ(CallError(kPlayer, "OpenUri", "file://" + Root("music/dead.pls")),
              "org.freedesktop.DBus.Error.Failed");
    EXPECT_EQ(Playerctl({"metadata", "--format", "{{album}}|{{status}}"}), "Listed FM|Playing");
}

// A file whose read blocks (here a FIFO that nobody writes, named in a play list, as a file on a
// stalled mount would behave) is judged off the interface thread: the player goes on answering, the
// call gets its error after the bound, and SIGTERM still ends the player.
TEST_F(MprisPlayerTest, AFileWhoseReadBlocksFreezesNothingAndTermStillEndsThePlayer) {
    OpenAndWaitForSong2();
    ASSERT_EQ(::mkfifo(Root("music/stuck.ogg").c_str(), 0600), 0);
    std::ofstream(Root("music/stuck.m3u")) << "stuck.ogg\n";
    std::string answer = "(none)";
    std::thread caller([&] { answer = CallError(kPlayer, "OpenUri", "file://" + Root("music/stuck.m3u")); });
    // While the judge is stuck in the read, the interface and the bus answer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Playerctl({"metadata", "--format", "{{title}}|{{status}}"}), "Song 2|Playing");
        EXPECT_EQ(Captured("current"), Root("music/Alpha/02.ogg"));
    }
    caller.join();
    EXPECT_EQ(answer, "org.freedesktop.DBus.Error.Failed");
    EXPECT_EQ(Playerctl({"status"}), "Playing");

    // Asked again, so that a judge is blocked right now, and then told to end.
    std::thread again([&] { CallError(kPlayer, "OpenUri", "file://" + Root("music/stuck.m3u")); });
    EXPECT_TRUE(player_.Terminate());
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(player_.WaitExit(kCommandMs), 0) << "SIGTERM is the ordered shutdown";
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("the player ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
    again.join();
}

TEST_F(MprisPlayerTest, ASecondPlayerOnTheBusTakesAnInstanceName) {
    // Its own runtime folder, so the single-instance check lets it start.
    fs::create_directories(Root("rt2"));
    fs::permissions(Root("rt2"), fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> second = environment_;
    for (std::string& entry : second) {
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) {
            entry = "XDG_RUNTIME_DIR=" + Root("rt2");
        }
    }
    ChildProcess other;
    ASSERT_TRUE(other.Start({Root("bin/zeplo"), Root("music")}, second));
    const auto instances = [&] {
        std::vector<std::string> names;
        bus_.CallFor(&names, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "ListNames");
        return std::count_if(names.begin(), names.end(), [](const std::string& name) {
            return name.rfind(std::string(kName) + ".instance", 0) == 0;
        });
    };
    EXPECT_TRUE(WaitUntil([&] { return instances() == 1; }, kCommandMs));
    EXPECT_TRUE(bus_.HasOwner(kName));
    other.Stop();
    EXPECT_TRUE(WaitUntil([&] { return instances() == 0; }, kCommandMs));
}

TEST_F(MprisPlayerTest, ThePlayerPlaysOnThroughALostBusAndTakesItsNameAgain) {
    OpenAndWaitForSong2();
    ASSERT_TRUE(bus_.Restart());
    EXPECT_TRUE(WaitUntil([&] { return bus_.HasOwner(kName); }, kCommandMs));
    EXPECT_EQ(Playerctl({"status"}), "Playing");
    EXPECT_EQ(Playerctl({"metadata", "title"}), "Song 2");
    EXPECT_EQ(Captured("current"), Root("music/Alpha/02.ogg"));
    Playerctl({"next"});
    EXPECT_TRUE(WaitForPlayerctl({"metadata", "title"}, "Song 3"));
}

} // namespace
} // namespace zeplo
