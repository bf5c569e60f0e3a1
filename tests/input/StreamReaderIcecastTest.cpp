#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/EngineTypes.h"
#include "input/StreamReader.h"
#include "platform/window/MessageQueue.h"
#include "support/IcecastServer.h"

// A private Icecast server on 127.0.0.1 fed an MP3 mount by libshout's source client: what a real
// station sends, its station headers, its metadata interval and a title changed through the admin
// interface, as the reader sees them.
namespace zeplo {
namespace {

constexpr const char* kMount = "/live.mp3";

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StreamReaderIcecast : public ::testing::Test {
protected:
    // The MP3 fixture, repeated for about a minute of audio, streamed at its own pace by shout.
    bool StartSource() {
        const std::string frame = ReadFile(std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/cbr128.mp3");
        for (int i = 0; i < 30; ++i) {
            feed_ += frame;
        }
        const std::string feedPath = server_.File("feed.mp3");
        std::ofstream(feedPath, std::ios::binary) << feed_;
        return server_.Feed(kMount, "mp3", feedPath, "Zeplo Loop FM", "Test Tones");
    }

    test::IcecastServer server_;
    std::string feed_;
};

TEST_F(StreamReaderIcecast, StationHeadersTitleChangeAndAudio) {
    std::string reason;
    if (!server_.Start(reason)) {
        GTEST_SKIP() << "no Icecast server for this test: " << reason;
    }
    ASSERT_TRUE(StartSource()) << "shout (libshout-tools) is missing";

    MessageQueue queue;
    StreamReader reader;
    reader.SetNotifyWindow(&queue);
    const std::string url = server_.Url(kMount);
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
    ASSERT_TRUE(server_.SetTitle(kMount, "Loop%20Artist%20-%20Changed%20Title"));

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
