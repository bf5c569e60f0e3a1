#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "input/StreamReader.h"
#include "input/StreamReaderDrain.h"
#include "support/LoopbackServer.h"
#include "support/TlsServer.h"

// https stations against openssl's own TLS server on 127.0.0.1, with certificates the test makes and a
// trust list holding only the test's authority.
namespace zeplo {
namespace {

using test::LoopbackConnection;
using test::LoopbackServer;
using test::ReadAll;
using test::Wide;

std::string Station() {
    std::string audio(50000, '\0');
    for (size_t i = 0; i < audio.size(); ++i) {
        audio[i] = static_cast<char>((i * 7) % 253);
    }
    return audio;
}

class StreamReaderTls : public testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(certificates_.Make(reason)) << reason;
        certificates_.Trust();
    }
    // A server with the named certificate, holding the station and a list that names it.
    void Serve(test::TlsFileServer& server, const std::string& kind) {
        std::string reason;
        ASSERT_TRUE(server.Start(certificates_, kind, reason)) << reason;
        std::ofstream(server.File("station.mp3"), std::ios::binary) << Station();
        std::ofstream(server.File("station.pls")) << "[playlist]\nFile1=station.mp3\n";
    }
    test::TestCertificates certificates_;
};

TEST_F(StreamReaderTls, AStationOverTlsPlaysByAddressNameAndPlaylist) {
    test::TlsFileServer server;
    Serve(server, "server");
    for (const std::string& url : {server.Url("/station.mp3"), server.Url("/station.mp3", "localhost"),
                                   server.Url("/station.pls", "localhost")}) {
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(url)));
        ASSERT_TRUE(reader.Start()) << url << ": " << reader.FailureText();
        EXPECT_TRUE(ReadAll(reader) == Station()) << url;
        EXPECT_TRUE(reader.EndOfStream()) << url;
    }
}

TEST_F(StreamReaderTls, CertificatesThatDoNotHoldAreRefusedWithTheReason) {
    struct Case {
        const char* kind;
        const char* host;
    };
    // Signed by nobody the list trusts; trusted but for another name; trusted but not for an address it
    // does not name.
    for (const Case& c :
         {Case{"selfsigned", "127.0.0.1"}, Case{"othername", "localhost"}, Case{"othername", "127.0.0.1"}}) {
        test::TlsFileServer server;
        Serve(server, c.kind);
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(server.Url("/station.mp3", c.host))));
        EXPECT_FALSE(reader.Start()) << c.kind << " " << c.host;
        EXPECT_NE(reader.FailureText().find("is not trusted"), std::string::npos) << reader.FailureText();
        EXPECT_NE(reader.FailureText().find(c.host), std::string::npos) << reader.FailureText();
    }
}

TEST_F(StreamReaderTls, APlainServerAtAnHttpsUrlGetsNoPlainRequest) {
    std::string received;
    StreamReader reader;
    {
        LoopbackServer plain(
            [&](LoopbackConnection& c, const std::string&) {
                c.Send("ICY 200 OK\r\n\r\n" + std::string(5000, 'a'));
                received += c.ReadUntilClosed();
            },
            false);
        ASSERT_TRUE(reader.SetUrl(Wide("https://127.0.0.1:" + std::to_string(plain.Port()) + "/live")));
        EXPECT_FALSE(reader.Start());
        EXPECT_NE(reader.FailureText().find("TLS handshake"), std::string::npos) << reader.FailureText();
        // The server has ended its script once it is gone: what it read is all there.
    }
    // What reached the server was a TLS greeting, never the request in the clear.
    EXPECT_FALSE(received.empty());
    EXPECT_EQ(received.find("GET "), std::string::npos);
}

} // namespace
} // namespace zeplo
