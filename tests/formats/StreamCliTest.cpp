// zeplo-cli on stream URLs, run as a program against servers scripted on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/StreamPlayback.h"
#include "platform/files/TempFolder.h"
#include "support/IcyMetadata.h"
#include "support/LoopbackServer.h"

namespace zeplo {
namespace {

using test::LoopbackConnection;
using test::LoopbackServer;

const std::string kCli = std::string(ZEPLO_BINARY_DIR) + "/zeplo-cli";
constexpr size_t kMetaInt = 8192;

// Everything the program wrote and its exit code; the dummy audio driver plays at a device's pace.
std::pair<std::string, int> RunCli(const std::string& arguments) {
    std::string output;
    std::FILE* pipe =
        ::popen(("SDL_AUDIODRIVER=dummy timeout 30 " + kCli + " " + arguments + " 2>&1").c_str(), "r");
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The MP3 fixture (repeated) as a station sends it: its headers, and a title in the first metadata
// block.
std::string Station(int repeats = 1) {
    const std::string once =
        test::ReadFileBytes(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3");
    std::string mp3;
    for (int i = 0; i < repeats; ++i) {
        mp3 += once;
    }
    std::string body;
    for (size_t at = 0; at < mp3.size(); at += kMetaInt) {
        body += mp3.substr(at, kMetaInt);
        body += at == 0 ? test::MetaBlock("StreamTitle='Cli Artist - Cli Title';") : std::string(1, '\0');
    }
    return "ICY 200 OK\r\nicy-name: Cli FM\r\nicy-genre: Tests\r\nicy-metaint: " + std::to_string(kMetaInt) +
           "\r\n\r\n" + body;
}

TEST(StreamCli, InfoPlayAndDecodeAStation) {
    const std::string station = Station();
    LoopbackServer server(
        [&](LoopbackConnection& connection, const std::string&) { connection.Send(station); });
    const std::string url = server.Url("/cli");

    auto [info, infoCode] = RunCli("info " + url);
    EXPECT_EQ(infoCode, 0) << info;
    EXPECT_NE(info.find("name: Cli FM\n"), std::string::npos) << info;
    EXPECT_NE(info.find("genre: Tests\n"), std::string::npos) << info;
    EXPECT_NE(info.find("metaint: 8192\n"), std::string::npos) << info;

    // The station sends its stream and closes it: the listener is told, and that is no failure.
    auto [played, playCode] = RunCli("play " + url);
    EXPECT_EQ(playCode, 0) << played;
    EXPECT_NE(played.find("station: Cli FM\ngenre: Tests\n"), std::string::npos) << played;
    EXPECT_NE(played.find("title: Cli Artist - Cli Title\n"), std::string::npos) << played;
    EXPECT_NE(played.find("ended: the station closed the stream\n"), std::string::npos) << played;

    test::TempFolder folder;
    const std::string out = folder.Native("station.wav");
    auto [decoded, decodeCode] = RunCli("decode --seconds 1 " + url + " " + out);
    EXPECT_EQ(decodeCode, 0) << decoded;
    // A second of 44.1 kHz stereo behind the 44-byte header, and not the whole two-second stream.
    const size_t bytes = test::ReadFileBytes(out).size();
    EXPECT_GE(bytes, 44u + 44100 * 4);
    EXPECT_LT(bytes, 44u + 44100 * 4 * 3 / 2);
}

// A play list file plays its first entry that answers; one with nothing that answers says why.
TEST(StreamCli, APlayListFilePlaysItsFirstStationThatAnswers) {
    const std::string station = Station();
    LoopbackServer server(
        [&](LoopbackConnection& connection, const std::string&) { connection.Send(station); });
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/gone";
    test::TempFolder folder;
    std::ofstream(folder.Native("radio.m3u")) << "#EXTM3U\n" << dead << "\n" << server.Url("/cli") << "\n";
    std::ofstream(folder.Native("dead.pls")) << "[playlist]\nFile1=" << dead << "\n";
    auto [played, code] = RunCli("play " + folder.Native("radio.m3u"));
    EXPECT_EQ(code, 0) << played;
    EXPECT_NE(played.find("station: Cli FM\n"), std::string::npos) << played;
    auto [refused, refusedCode] = RunCli("play " + folder.Native("dead.pls"));
    EXPECT_EQ(refusedCode, 1) << refused;
    EXPECT_NE(refused.find("zeplo-cli: nothing of the play list " + folder.Native("dead.pls") +
                           " plays (cannot connect to 127.0.0.1:"),
              std::string::npos)
        << refused;
}

// A station whose connection breaks off and that cannot be reached again has failed: play says why and
// exits 1.
TEST(StreamCli, AStationThatBreaksOffAndStaysAwayFails) {
    // Six seconds of audio at once, and the server goes away while they play.
    const std::string station = Station(3);
    LoopbackServer server([&](LoopbackConnection& connection, const std::string&) {
        if (server.Connections() > 1) {
            connection.Send("HTTP/1.0 503 Service Unavailable\r\n\r\n");
            return;
        }
        connection.Send(station);
        connection.Pause(2500);
        connection.Reset();
    });
    auto [played, code] = RunCli("play " + server.Url("/cli"));
    EXPECT_EQ(code, 1) << played;
    EXPECT_NE(played.find("zeplo-cli: lost the stream " + server.Url("/cli") +
                          ": the connection to 127.0.0.1:" + std::to_string(server.Port()) +
                          " broke off; connecting again: 127.0.0.1:" + std::to_string(server.Port()) +
                          " answered 503 Service Unavailable\n"),
              std::string::npos)
        << played;
    EXPECT_EQ(played.find("ended:"), std::string::npos) << played;
}

TEST(StreamCli, StreamsThatCannotPlayExitOneWithTheReason) {
    LoopbackServer garbage([](LoopbackConnection& connection, const std::string&) {
        connection.Send("HTTP/1.0 200 OK\r\nicy-name: Noise FM\r\n\r\n" + std::string(100000, 'x'));
    });
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
    test::TempFolder folder;
    struct Case {
        std::string Arguments;
        std::string Reason;
    };
    const Case cases[] = {
        {"play ftp://127.0.0.1/",
         "zeplo-cli: the stream reader refuses ftp://127.0.0.1/ (it takes http:// and https:// URLs)\n"},
        {"play " + closed,
         "zeplo-cli: cannot receive the stream " + closed + ": cannot connect to 127.0.0.1:"},
        {"info " + closed,
         "zeplo-cli: cannot receive the stream " + closed + ": cannot connect to 127.0.0.1:"},
        {"decode " + garbage.Url("/noise") + " " + folder.Native("noise.wav"),
         "zeplo-cli: no known audio format in the stream " + garbage.Url("/noise") + "\n"},
        {"play " + garbage.Url("/noise"),
         "zeplo-cli: no known audio format in the stream " + garbage.Url("/noise") + "\n"},
    };
    for (const Case& c : cases) {
        auto [output, code] = RunCli(c.Arguments);
        EXPECT_FALSE(std::filesystem::exists(folder.Native("noise.wav"))) << "a failed decode leaves no file";
        EXPECT_EQ(code, 1) << c.Arguments;
        // One line tells why (play may have shown the station before).
        EXPECT_NE(output.find(c.Reason), std::string::npos) << output;
        EXPECT_EQ(output.find("zeplo-cli:"), output.rfind("zeplo-cli:")) << output;
    }
}

} // namespace
} // namespace zeplo
