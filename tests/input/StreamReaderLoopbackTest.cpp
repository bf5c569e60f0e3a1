#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/EngineTypes.h"
#include "input/StreamReader.h"
#include "platform/window/MessageQueue.h"
#include "support/IcyMetadata.h"
#include "support/LoopbackServer.h"

// Real connections on 127.0.0.1 to servers scripted in the test; the reader's receiving thread runs
// for real.
namespace zeplo {
namespace {

using test::MetaBlock;

using test::LoopbackConnection;
using test::LoopbackServer;

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

std::string Audio(size_t bytes, int seed = 0) {
    std::string audio(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        audio[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) % 256);
    }
    return audio;
}

// Reads until the reader fails; what arrived.
std::string ReadAll(StreamReader& reader) {
    std::string all;
    char buffer[3000];
    uint32_t got = 0;
    bool more = true;
    while (more) {
        more = reader.Read(buffer, sizeof buffer, &got);
        all.append(buffer, got);
    }
    return all;
}

// The titles posted to the queue within the time.
std::vector<std::string> PostedTitles(MessageQueue& queue, uint32_t waitMs) {
    std::vector<std::string> titles;
    Message message;
    while (queue.GetWithin(message, waitMs)) {
        if (message.message == MSG_STREAM_TITLE) {
            // The message carries the title by address, as the window procedure receives it.
            titles.push_back(Narrow(
                reinterpret_cast<const char16_t*>(message.wParam))); // NOLINT(performance-no-int-to-ptr)
        }
        waitMs = 0;
    }
    return titles;
}

TEST(StreamReaderLoopback, MetadataSplitAcrossWritesThenNormalClose) {
    const std::string audio = Audio(6000);
    const std::string title = MetaBlock("StreamTitle='Artist - Song';");
    LoopbackServer server([&](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\nicy-name: Loop Radio\r\nicy-genre: Jazz\r\nicy-url: http://loop.example/\r\n"
               "icy-metaint: 1000\r\n\r\n");
        c.Send(audio.substr(0, 1000));
        c.Send(std::string(1, '\0')); // an empty block: no title change
        c.Send(audio.substr(1000, 1000));
        c.Send(title.substr(0, 10)); // the block arrives in two receives
        c.Pause(300);
        c.Send(title.substr(10));
        for (size_t at = 2000; at < audio.size(); at += 1000) {
            c.Send(audio.substr(at, 1000) + std::string(1, '\0'));
        }
    });
    MessageQueue queue;
    StreamReader reader;
    reader.SetNotifyWindow(&queue);
    ASSERT_TRUE(reader.SetUrl(Wide(server.Url("/live"))));
    ASSERT_TRUE(reader.Start());
    EXPECT_EQ(reader.MetaInt(), 1000);
    EXPECT_TRUE(reader.IsIcy());

    EXPECT_TRUE(ReadAll(reader) == audio);
    EXPECT_TRUE(reader.EndOfStream());
    EXPECT_EQ(PostedTitles(queue, 2000), std::vector<std::string>{"Artist - Song"});
    char16_t name[kStreamTextChars], genre[kStreamTextChars], url[kStreamTextChars], now[kStreamTextChars];
    ASSERT_TRUE(reader.GetInfo(name, genre, url));
    EXPECT_EQ(Narrow(name), "Loop Radio");
    EXPECT_EQ(Narrow(genre), "Jazz");
    EXPECT_EQ(Narrow(url), "http://loop.example/");
    ASSERT_TRUE(reader.GetTitle(now));
    EXPECT_EQ(Narrow(now), "Artist - Song");

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /live HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\nIcy-MetaData:1\r\n"
                           "User-Agent: Unknown\r\n\r\n");

    reader.Stop();
    EXPECT_FALSE(reader.EndOfStream());
    EXPECT_FALSE(reader.GetTitle(now)); // Stop forgets the metadata block
    reader.Reset();
    EXPECT_FALSE(reader.GetInfo(name, genre, url));
}

TEST(StreamReaderLoopback, StatusLines) {
    struct Case {
        const char* statusLine;
        bool starts;
    };
    for (const Case& c :
         {Case{"ICY 200 OK", true}, Case{"HTTP/1.1 200 OK", true}, Case{"HTTP/1.0 404 Not Found", false},
          Case{"HTTP/1.0 500 Server Error", false}, Case{"HTTP/1.0 302 Found", false}}) {
        LoopbackServer server([&](LoopbackConnection& conn, const std::string&) {
            conn.Send(std::string(c.statusLine) + "\r\n\r\n" + Audio(100));
        });
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(server.Url())));
        EXPECT_EQ(reader.Start(), c.starts) << c.statusLine;
        if (c.starts) {
            EXPECT_TRUE(ReadAll(reader) == Audio(100)) << c.statusLine;
            EXPECT_FALSE(reader.IsIcy());
        }
    }
}

TEST(StreamReaderLoopback, RedirectToAnotherPortAndPath) {
    LoopbackServer target([](LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 200 OK\r\nicy-name: Moved\r\n\r\n" + Audio(5000));
    });
    LoopbackServer first([&](LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 302 Found\r\nLocation: " + target.Url("/live") + "\r\n\r\n");
    });
    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(first.Url("/old"))));
    ASSERT_TRUE(reader.Start());
    EXPECT_TRUE(ReadAll(reader) == Audio(5000));
    const std::vector<std::string> requests = target.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /live HTTP/1.0");
    EXPECT_EQ(first.Requests().size(), 1u);
}

TEST(StreamReaderLoopback, RedirectsThatCannotBeFollowed) {
    LoopbackServer target([](LoopbackConnection& c, const std::string&) { c.Send("ICY 200 OK\r\n\r\n"); });
    // A Location too long to keep whole is refused rather than followed cut short.
    const std::string longLocation = target.Url(std::string(300, 'p').insert(0, 1, '/'));
    LoopbackServer tooLong([&](LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 302 Found\r\nLocation: " + longLocation + "\r\n\r\n");
    });
    // A server that redirects to itself is given up after a bounded number of connections.
    std::string selfUrl;
    LoopbackServer loop([&](LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 302 Found\r\nLocation: " + selfUrl + "\r\n\r\n");
    });
    selfUrl = loop.Url("/again");

    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(tooLong.Url())));
    EXPECT_FALSE(reader.Start());
    EXPECT_EQ(target.Connections(), 0);
    ASSERT_TRUE(reader.SetUrl(Wide(loop.Url())));
    EXPECT_FALSE(reader.Start());
    EXPECT_GT(loop.Connections(), 1);
    EXPECT_LT(loop.Connections(), 30);
}

TEST(StreamReaderLoopback, ThroughAnHttpProxy) {
    LoopbackServer proxy([](LoopbackConnection& c, const std::string& request) {
        // A proxy is asked for the whole URL; only then does it answer with the stream.
        if (request.rfind("GET http://radio.invalid:8000/live HTTP/1.0\r\n", 0) == 0) {
            c.Send("ICY 200 OK\r\nicy-name: Proxied\r\n\r\n" + Audio(3000));
        } else {
            c.Send("HTTP/1.0 400 Bad Request\r\n\r\n");
        }
    });
    StreamReader reader;
    ASSERT_TRUE(reader.SetProxy(true, u"http://127.0.0.1:" + Wide(std::to_string(proxy.Port()))));
    ASSERT_TRUE(reader.SetUrl(u"http://radio.invalid:8000/live"));
    ASSERT_TRUE(reader.Start());
    EXPECT_TRUE(ReadAll(reader) == Audio(3000));
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);
}

TEST(StreamReaderLoopback, HeadersThenNoDataEndsAfterTheSilence) {
    LoopbackServer server([](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\nicy-name: Quiet\r\n\r\n");
        c.Pause(10000);
    });
    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(server.Url())));
    ASSERT_TRUE(reader.Start());
    EXPECT_EQ(ReadAll(reader), "");
    EXPECT_FALSE(reader.EndOfStream()); // a silence is not a normal end: the stream may be reconnected
    EXPECT_TRUE(reader.IsIcy());
}

TEST(StreamReaderLoopback, StallMidStreamKeepsWhatArrived) {
    const std::string audio = Audio(5000, 3);
    LoopbackServer server([&](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\n\r\n" + audio);
        c.Pause(10000);
    });
    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(server.Url())));
    ASSERT_TRUE(reader.Start());
    EXPECT_TRUE(ReadAll(reader) == audio);
    EXPECT_FALSE(reader.EndOfStream());
}

TEST(StreamReaderLoopback, BadServersFailStart) {
    struct Case {
        const char* what;
        LoopbackServer::Script script;
    };
    const std::vector<Case> cases = {
        {"headers longer than the limit",
         [](LoopbackConnection& c, const std::string&) {
             c.Send("ICY 200 OK\r\nx-pad: " + std::string(3000, 'x') + "\r\n\r\n");
             c.Pause(2000);
         }},
        {"accepts and never answers", [](LoopbackConnection& c, const std::string&) { c.Pause(10000); }},
        {"one byte a second",
         [](LoopbackConnection& c, const std::string&) {
             const std::string head = "ICY 200 OK\r\nicy-name: " + std::string(100, 's') + "\r\n\r\n";
             for (char byte : head) {
                 if (!c.Send(std::string(1, byte))) {
                     return;
                 }
                 c.Pause(1000);
             }
         }},
        {"closes mid-headers",
         [](LoopbackConnection& c, const std::string&) { c.Send("ICY 200 OK\r\nicy-"); }},
        {"garbage",
         [](LoopbackConnection& c, const std::string&) { c.Send(std::string(600, '\x01') + "\r\n"); }},
    };
    std::vector<std::thread> runs;
    std::vector<int> results(cases.size(), -1);
    // The cases wait out the reader's time limits, so they run side by side.
    for (size_t i = 0; i < cases.size(); ++i) {
        runs.emplace_back([&, i] {
            LoopbackServer server(cases[i].script);
            StreamReader reader;
            results[i] = reader.SetUrl(Wide(server.Url())) && reader.Start() ? 1 : 0;
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i], 0) << cases[i].what;
    }
}

TEST(StreamReaderLoopback, ConnectionRefusedFailsStart) {
    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide("http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/")));
    EXPECT_FALSE(reader.Start());
    ASSERT_TRUE(reader.SetUrl(u"http://name.invalid/"));
    EXPECT_FALSE(reader.Start());
}

TEST(StreamReaderLoopback, MetadataLengthClaimingMoreThanArrives) {
    const std::string audio = Audio(500);
    LoopbackServer server([&](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\nicy-metaint: 500\r\n\r\n" + audio + "\xFF" + "StreamTitle='cut");
    });
    MessageQueue queue;
    StreamReader reader;
    reader.SetNotifyWindow(&queue);
    ASSERT_TRUE(reader.SetUrl(Wide(server.Url())));
    ASSERT_TRUE(reader.Start());
    EXPECT_TRUE(ReadAll(reader) == audio);
    EXPECT_TRUE(reader.EndOfStream());
    char16_t title[kStreamTextChars];
    EXPECT_FALSE(reader.GetTitle(title));
    EXPECT_TRUE(PostedTitles(queue, 0).empty());
}

TEST(StreamReaderLoopback, StopEndsEveryState) {
    // Connecting: a server that answers only after a while; Stop from another thread wins.
    {
        LoopbackServer slow([](LoopbackConnection& c, const std::string&) {
            c.Pause(3000);
            c.Send("ICY 200 OK\r\n\r\n" + Audio(100));
        });
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(slow.Url())));
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            reader.Stop();
        });
        EXPECT_FALSE(reader.Start());
        stopper.join();
    }
    // Receiving, with the pool full because nobody reads: the thread waits for a free block.
    {
        LoopbackServer endless([](LoopbackConnection& c, const std::string&) {
            c.Send("ICY 200 OK\r\n\r\n");
            const std::string chunk = Audio(8192);
            for (int i = 0; i < 2000 && c.Send(chunk); ++i) {
            }
        });
        StreamReader reader;
        ASSERT_TRUE(reader.SetBufferBlocks(4));
        ASSERT_TRUE(reader.SetUrl(Wide(endless.Url())));
        ASSERT_TRUE(reader.Start());
        EXPECT_FALSE(reader.SetBufferBlocks(8)); // refused while a stream holds the pool
        while (reader.FilledCount() < 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        uint32_t total = 0, filled = 0;
        reader.GetBufferStatus(&total, &filled);
        EXPECT_EQ(total, 4 * kStreamBlockBytes);
        EXPECT_EQ(filled, 4 * kStreamBlockBytes);
        // A reader blocked in Read on another thread is released by Stop.
        std::thread consumer([&] {
            std::string got = ReadAll(reader);
            EXPECT_GE(got.size(), 4 * kStreamBlockBytes);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reader.Stop();
        consumer.join();
        EXPECT_EQ(reader.FilledCount(), 0u);
        EXPECT_TRUE(reader.SetBufferBlocks(8));
    }
}

} // namespace
} // namespace zeplo
