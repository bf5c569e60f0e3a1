#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineTypes.h"
#include "input/StreamReader.h"
#include "platform/files/TempFolder.h"
#include "platform/window/MessageQueue.h"
#include "support/DbusTestBus.h"
#include "support/LoopbackServer.h"

// A private Icecast server on 127.0.0.1 fed an MP3 mount by libshout's source client: what a real
// station sends, its station headers, its metadata interval and a title changed through the admin
// interface, as the reader sees them.
namespace zeplo {
namespace {

using test::ChildProcess;

constexpr const char* kIcecast = "/usr/bin/icecast2";
constexpr const char* kShout = "/usr/bin/shout";
constexpr const char* kMount = "/live.mp3";
// Credentials of a server that lives on the loopback interface for the length of one test.
constexpr const char* kSourcePassword = "loopsource";
// "admin:loopadmin" in Base64, for the admin request's basic authentication.
constexpr const char* kAdminAuthorization = "YWRtaW46bG9vcGFkbWlu";

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// A shell that runs command in the background and ends it when the shell is told to stop or when the
// test process has gone (a crashed test must not leave a server behind; icecast2 changes its user, which
// drops any parent-death signal).
std::vector<std::string> Guarded(const std::string& command) {
    const std::string test = std::to_string(::getpid());
    return {"/bin/sh", "-c",
            command + " & child=$!; trap 'kill $child; wait $child; exit 0' TERM; while kill -0 " + test +
                " 2>/dev/null && kill -0 $child 2>/dev/null; do sleep 0.2; done; kill $child 2>/dev/null"};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StreamReaderIcecast : public ::testing::Test {
protected:
    void SetUp() override {
        // Started as root, icecast2 changes to nobody, who must still write its logs here.
        ::chmod(folder_.c_str(), 0777);
        port_ = test::FreeLoopbackPort();
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        source_.Stop();
        server_.Stop();
    }

    // Starts icecast2 and waits until it answers; false (with the reason) when it cannot start.
    bool StartIcecast(std::string& reason) {
        if (::access(kIcecast, X_OK) != 0) {
            reason = "icecast2 is not installed";
            return false;
        }
        const std::string config = folder_ + "/icecast.xml";
        std::ofstream(config)
            << "<icecast>\n"
               "  <location>loopback</location><admin>nobody@localhost</admin>\n"
               "  <hostname>127.0.0.1</hostname>\n"
               "  <limits><clients>8</clients><sources>2</sources>"
               "<burst-size>65536</burst-size><source-timeout>10</source-timeout></limits>\n"
               "  <authentication><source-password>"
            << kSourcePassword
            << "</source-password>"
               "<admin-user>admin</admin-user><admin-password>loopadmin</admin-password>"
               "</authentication>\n"
               "  <listen-socket><port>"
            << port_
            << "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
               "  <fileserve>0</fileserve>\n"
               "  <paths><basedir>"
            << folder_ << "</basedir><logdir>" << folder_
            << "</logdir><webroot>/usr/share/icecast2/web</webroot>"
               "<adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
               "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
               "<loglevel>2</loglevel></logging>\n"
               "  <security><chroot>0</chroot>"
            << (::geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group>"
                                   "</changeowner>"
                                 : "")
            << "</security>\n"
               "</icecast>\n";
        // The servers write to files of their own, never to the test's output: CTest waits for whoever holds
        // that open.
        if (!server_.Start(
                Guarded(std::string(kIcecast) + " -c '" + config + "' 2>'" + folder_ + "/stderr.log'"), {})) {
            reason = "icecast2 could not be started";
            return false;
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (!test::LoopbackExchange(port_, "GET / HTTP/1.0\r\n\r\n", 500).empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        reason = "icecast2 did not answer on port " + std::to_string(port_) + ": " +
                 ReadFile(folder_ + "/error.log");
        return false;
    }

    // The MP3 fixture, repeated for about a minute of audio, streamed at its own pace by shout.
    bool StartSource() {
        const std::string frame = ReadFile(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3");
        for (int i = 0; i < 30; ++i) {
            feed_ += frame;
        }
        const std::string feedPath = folder_ + "/feed.mp3";
        std::ofstream(feedPath, std::ios::binary) << feed_;
        std::ostringstream command;
        command << kShout << " --usage audio --format mp3 --tls-mode disabled --host 127.0.0.1 --port "
                << port_ << " --pass " << kSourcePassword << " --mount " << kMount
                << " --station-name 'Zeplo Loop FM' --station-genre 'Test Tones' < '" << feedPath << "' 2>>'"
                << folder_ << "/stderr.log'";
        return source_.Start(Guarded(command.str()), {});
    }

    test::TempFolder temp_;
    const std::string folder_ = temp_.Native();
    uint16_t port_ = 0;
    std::string feed_;
    ChildProcess server_;
    ChildProcess source_;
};

TEST_F(StreamReaderIcecast, StationHeadersTitleChangeAndAudio) {
    std::string reason;
    if (!StartIcecast(reason)) {
        GTEST_SKIP() << "no Icecast server for this test: " << reason;
    }
    ASSERT_EQ(::access(kShout, X_OK), 0) << "shout (libshout-tools) is missing";
    ASSERT_TRUE(StartSource());

    MessageQueue queue;
    StreamReader reader;
    reader.SetNotifyWindow(&queue);
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + kMount;
    ASSERT_TRUE(reader.SetUrl(std::u16string(url.begin(), url.end())));
    // The mount exists once the source has connected; until then the server answers 404.
    bool started = false;
    for (int attempt = 0; attempt < 50 && !started; ++attempt) {
        started = reader.Start();
        if (!started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ASSERT_TRUE(started);
    char16_t name[kStreamTextChars], genre[kStreamTextChars], title[kStreamTextChars];
    ASSERT_TRUE(reader.GetInfo(name, genre, nullptr));
    EXPECT_EQ(Narrow(name), "Zeplo Loop FM");
    EXPECT_EQ(Narrow(genre), "Test Tones");
    EXPECT_TRUE(reader.IsIcy());
    EXPECT_GT(reader.MetaInt(), 0);

    std::string audio(20000, '\0');
    uint32_t got = 0;
    ASSERT_TRUE(reader.Read(audio.data(), static_cast<uint32_t>(audio.size()), &got));
    const std::string answer = test::LoopbackExchange(
        port_, std::string("GET /admin/metadata?mount=") + kMount +
                   "&mode=updinfo&song=Loop%20Artist%20-%20Changed%20Title HTTP/1.0\r\n"
                   "Authorization: Basic " +
                   kAdminAuthorization + "\r\n\r\n");
    ASSERT_NE(answer.find("Metadata update successful"), std::string::npos) << answer;

    // The new title reaches the listener within the server's burst and one metadata interval; the bound
    // is 20 s of audio at 128 kbit/s.
    bool titled = false;
    char chunk[4096];
    while (!titled && audio.size() < 320000) {
        ASSERT_TRUE(reader.Read(chunk, sizeof chunk, &got));
        audio.append(chunk, got);
        Message message;
        while (queue.GetWithin(message, 0)) {
            // The message carries the title by address, as the window procedure receives it.
            const auto* posted =
                reinterpret_cast<const char16_t*>(message.wParam); // NOLINT(performance-no-int-to-ptr)
            titled = titled ||
                     (message.message == MSG_STREAM_TITLE && Narrow(posted) == "Loop Artist - Changed Title");
        }
    }
    EXPECT_TRUE(titled);
    ASSERT_TRUE(reader.GetTitle(title));
    EXPECT_EQ(Narrow(title), "Loop Artist - Changed Title");
    // With the metadata taken out, what arrived is exactly a run of the bytes fed in.
    EXPECT_NE(feed_.find(audio), std::string::npos) << audio.size() << " bytes are not a run of the feed";
    reader.Stop();
}

} // namespace
} // namespace zeplo
