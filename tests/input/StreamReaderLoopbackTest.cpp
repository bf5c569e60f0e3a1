/*
 * Runs StreamReader end to end against small scripted servers: each script receives the request
 * text and sends, pauses or returns, and the tests compare the audio, station texts, titles and
 * failure reasons that come out. The usual path is SetUrl, Start, ReadAll until a read fails, then
 * EndOfStream to tell a normal close from a silence. Scripts capture test variables by reference,
 * so those variables must be set before Start connects. Several tests wait out the reader's own
 * time limits, which is why some pauses last ten seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/EngineTypes.h"
#include "input/StreamReader.h"
#include "input/StreamReaderDrain.h"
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
using test::ReadAll;
using test::Wide;

// Each unit is cut to one byte, so only ASCII compares correctly. The text must end in a zero,
// which is where the loop stops.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

// Byte i is (i * 13 + seed) % 256, so seed 0 gives 0, 13, 26 and seed 3 gives 3, 16, 29. As 13 is
// odd, the pattern repeats only after 256 bytes, and a lost or doubled byte shifts all that
// follows and shows in a comparison.
std::string Audio(size_t bytes, int seed = 0) {
    std::string audio(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        audio[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) % 256);
    }
    return audio;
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
        // The wait covers only the first message, whatever its kind. After that the loop takes
        // what is already queued and ends.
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
        // Without the pause the two sends could reach the reader as one receive, and keeping half
        // a block between receives would go untested.
        c.Pause(300);
        c.Send(title.substr(10));
        // Each 1000 bytes of audio must be followed by a length byte, here zero. Were one left
        // out, the reader would take the next audio byte as a length and lose its place for the
        // rest of the stream.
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

    // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of the failure output.
    EXPECT_TRUE(ReadAll(reader) == audio);
    EXPECT_TRUE(reader.EndOfStream());
    // Six blocks were sent and five of them were empty, so exactly one title may be posted.
    EXPECT_EQ(PostedTitles(queue, 2000), std::vector<std::string>{"Artist - Song"});
    char16_t name[kStreamTextChars], genre[kStreamTextChars], url[kStreamTextChars], now[kStreamTextChars];
    ASSERT_TRUE(reader.GetInfo(name, genre, url));
    EXPECT_EQ(Narrow(name), "Loop Radio");
    EXPECT_EQ(Narrow(genre), "Jazz");
    EXPECT_EQ(Narrow(url), "http://loop.example/");
    ASSERT_TRUE(reader.GetTitle(now));
    EXPECT_EQ(Narrow(now), "Artist - Song");

    // The Host header names the port (a virtual host on another port needs it), the agent Zeplo.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The whole request is compared, so the order of the headers and the missing space in
    // Icy-MetaData:1 are part of what is fixed here.
    EXPECT_EQ(requests[0], "GET /live HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                               "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: Zeplo/" ZEPLO_TEST_VERSION
                               "\r\n\r\n");

    reader.Stop();
    // Stop clears the end flag along with the title, while the station texts are expected to be
    // gone only after Reset.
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
    // The last case carries its content type inside statusLine, because the script adds only the
    // blank line. It shows that a 200 with an HTML page is refused, and the 302 fails because it
    // names no Location.
    for (const Case& c :
         {Case{"ICY 200 OK", true}, Case{"HTTP/1.1 200 OK", true}, Case{"HTTP/1.0 404 Not Found", false},
          Case{"HTTP/1.0 500 Server Error", false}, Case{"HTTP/1.0 302 Found", false},
          Case{"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8", false}}) {
        LoopbackServer server([&](LoopbackConnection& conn, const std::string&) {
            conn.Send(std::string(c.statusLine) + "\r\n\r\n" + Audio(100));
        });
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(server.Url())));
        EXPECT_EQ(reader.Start(), c.starts) << c.statusLine;
        if (c.starts) {
            EXPECT_TRUE(ReadAll(reader) == Audio(100)) << c.statusLine;
            // Holds for the ICY status line too: without any icy- header the stream does not count
            // as ICY.
            EXPECT_FALSE(reader.IsIcy());
        }
    }
}

// If the request has no line end, find gives npos and the whole text is returned.
std::string RequestLine(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

TEST(StreamReaderLoopback, RedirectToAnotherPortAndPath) {
    // Declared before the server that redirects to it, because that script needs its URL and must
    // not outlive it.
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
    EXPECT_EQ(RequestLine(requests[0]), "GET /live HTTP/1.0");
    // The redirect is followed on a new connection to the target, and the first server is not
    // asked again.
    EXPECT_EQ(first.Requests().size(), 1u);
}

TEST(StreamReaderLoopback, EveryRedirectFormAndRelativeLocations) {
    // The server answers /live with audio and anything else with the redirect the test asks for.
    std::string answer;
    // The script reads answer by reference, so each round only has to replace it before Start
    // connects. The one server then serves all 25 pairs of status and location.
    LoopbackServer server([&](LoopbackConnection& c, const std::string& request) {
        c.Send(RequestLine(request) == "GET /radio/live HTTP/1.0" ? "ICY 200 OK\r\n\r\n" + Audio(3000)
                                                                  : answer);
    });
    const std::string authority = "127.0.0.1:" + std::to_string(server.Port());
    for (const char* status : {"301 Moved Permanently", "302 Found", "303 See Other",
                               "307 Temporary Redirect", "308 Permanent Redirect"}) {
        // All five forms lead from /radio/old to /radio/live. The bare name replaces the last
        // segment, giving /radio/live directly, while ../radio/./live climbs to the root, enters
        // radio again and drops the dot.
        for (const std::string& location :
             {server.Url("/radio/live"), "//" + authority + "/radio/live", std::string("/radio/live"),
              std::string("live"), std::string("../radio/./live")}) {
            answer = std::string("HTTP/1.1 ") + status + "\r\nLocation: " + location + "\r\n\r\n";
            StreamReader reader;
            ASSERT_TRUE(reader.SetUrl(Wide(server.Url("/radio/old"))));
            ASSERT_TRUE(reader.Start()) << status << " " << location << ": " << reader.FailureText();
            EXPECT_TRUE(ReadAll(reader) == Audio(3000)) << status << " " << location;
        }
    }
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
    // The port is known only once the server exists, so the URL is filled in afterwards. The
    // script reads it by reference when the first connection arrives.
    selfUrl = loop.Url("/again");

    LoopbackServer nowhere([&](LoopbackConnection& c, const std::string&) {
        c.Send("HTTP/1.0 301 Moved\r\nLocation: ftp://127.0.0.1/live\r\n\r\n");
    });

    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(tooLong.Url())));
    EXPECT_FALSE(reader.Start());
    // The overlong Location is dropped before any connection is made, and the reason below reads
    // as if none had been sent.
    EXPECT_EQ(target.Connections(), 0);
    EXPECT_NE(reader.FailureText().find("without a Location"), std::string::npos) << reader.FailureText();
    // The same reader goes on after a failed Start, and its redirect count begins again: the full
    // 20 are followed here despite the earlier failure.
    ASSERT_TRUE(reader.SetUrl(Wide(loop.Url())));
    EXPECT_FALSE(reader.Start());
    // The first connection and 20 redirects, then it gives up.
    EXPECT_EQ(loop.Connections(), 21);
    EXPECT_NE(reader.FailureText().find("more than 20 redirects"), std::string::npos) << reader.FailureText();
    ASSERT_TRUE(reader.SetUrl(Wide(nowhere.Url())));
    EXPECT_FALSE(reader.Start());
    EXPECT_NE(reader.FailureText().find("no http:// or https:// URL"), std::string::npos)
        << reader.FailureText();
}

TEST(StreamReaderLoopback, PlaylistsResolveToTheirFirstEntryThatAnswers) {
    // One server: /live is the station, /gone is missing, anything else is the list of the case, sent
    // in pieces.
    std::string head;
    std::string body;
    LoopbackServer server([&](LoopbackConnection& c, const std::string& request) {
        const std::string line = RequestLine(request);
        if (line == "GET /live HTTP/1.0") {
            c.Send("ICY 200 OK\r\nicy-name: Listed\r\n\r\n" + Audio(4000));
        } else if (line == "GET /gone HTTP/1.0") {
            c.Send("HTTP/1.0 404 Not Found\r\n\r\n");
        } else if (line == "GET /moved HTTP/1.0") {
            c.Send("HTTP/1.0 302 Found\r\nLocation: /radio.m3u\r\n\r\n");
        } else {
            // The list comes in two sends with a pause between them, so the reader must go on
            // receiving after the first piece to get the whole body.
            c.Send(head + "\r\n\r\n" + body.substr(0, 10));
            c.Pause(50);
            // substr throws when the start lies beyond the end, so the start is held to the size.
            // The body of the relative case has only 8 bytes: the first send carries it all and
            // this one sends nothing.
            c.Send(body.substr(std::min<size_t>(10, body.size())));
        }
    });
    // A port on which nothing listens, so this entry fails to connect and the reader has to move
    // on to the next one.
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/live";
    const std::string live = server.Url("/live");
    struct Case {
        std::string path;
        std::string head;
        std::string body;
    };
    // In the first case the entries are tried by number, not by their place in the text: File1
    // refuses the connection, File2 answers 404 and File3 is the station. The relative entry
    // ../live climbs out of /lists to reach /live. The last case is redirected to /radio.m3u,
    // which falls into the script's final branch and gets the list.
    const std::vector<Case> cases = {
        {"/radio.pls", "HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls",
         "[playlist]\r\nNumberOfEntries=3\r\nFile3=" + live + "\r\nFile1=" + dead +
             "\r\nFile2=" + server.Url("/gone") + "\r\n"},
        {"/radio.m3u", "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl",
         "#EXTM3U\n" + dead + "\n" + live + "\n"},
        {"/radio.m3u8", "HTTP/1.0 200 OK\r\nContent-Type: application/vnd.apple.mpegurl",
         "#EXTM3U\n#EXTINF:-1,Listed\n" + live + "\n"},
        // Known by its name alone, with an entry relative to the list.
        {"/lists/radio.m3u", "HTTP/1.0 200 OK\r\nContent-Type: text/plain", "../live\n"},
        // At a plain name, known by its first line.
        {"/listen", "HTTP/1.0 200 OK", "[playlist]\nFile1=" + live + "\n"},
        // Behind a redirect.
        {"/moved", "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl", live + "\n"},
    };
    for (const Case& c : cases) {
        head = c.head;
        body = c.body;
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(server.Url(c.path))));
        ASSERT_TRUE(reader.Start()) << c.path << ": " << reader.FailureText();
        EXPECT_TRUE(ReadAll(reader) == Audio(4000)) << c.path;
        char16_t name[kStreamTextChars];
        ASSERT_TRUE(reader.GetInfo(name, nullptr, nullptr));
        EXPECT_EQ(Narrow(name), "Listed");
    }
}

TEST(StreamReaderLoopback, PlaylistsThatNameNoStationFailWithTheReason) {
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/live";
    struct Case {
        std::string head;
        std::string body;
        std::string reason;
    };
    // The path asked for below has no list extension, so the content type is what marks each
    // answer as a list. An entry that cannot be reached gives a different reason from a list
    // without usable entries, and a file: entry counts as unusable. The last body has 70000 bytes,
    // above the 65536 that make 64 KB.
    const std::vector<Case> cases = {
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls", "[playlist]\nFile1=" + dead + "\n",
         "no station of the play list"},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/x-scpls", "[playlist]\nNumberOfEntries=0\n",
         "names no station"},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl", "#EXTM3U\nfile:///etc/passwd\n",
         "names no station"},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/vnd.apple.mpegurl",
         "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg1.aac\n", "HLS"},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl", std::string(70000, 'x'), "larger than 64 KB"},
    };
    for (const Case& c : cases) {
        LoopbackServer lists(
            [&](LoopbackConnection& conn, const std::string&) { conn.Send(c.head + "\r\n\r\n" + c.body); });
        StreamReader reader;
        ASSERT_TRUE(reader.SetUrl(Wide(lists.Url("/radio"))));
        EXPECT_FALSE(reader.Start()) << c.reason;
        EXPECT_NE(reader.FailureText().find(c.reason), std::string::npos) << reader.FailureText();
    }
    // A list of lists of ... is given up.
    std::string self;
    LoopbackServer nested([&](LoopbackConnection& conn, const std::string&) {
        conn.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n" + self + "\n");
    });
    // The list names its own URL, so every fetch leads to another list.
    self = nested.Url("/again.m3u");
    StreamReader reader;
    ASSERT_TRUE(reader.SetUrl(Wide(self)));
    EXPECT_FALSE(reader.Start());
    // The list asked for and two nested ones are fetched, then Start fails.
    EXPECT_EQ(nested.Connections(), 3);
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
    EXPECT_NE(requests[0].find("\r\nHost: radio.invalid:8000\r\n"), std::string::npos);
}

TEST(StreamReaderLoopback, HeadersThenNoDataEndsAfterTheSilence) {
    LoopbackServer server([](LoopbackConnection& c, const std::string&) {
        c.Send("ICY 200 OK\r\nicy-name: Quiet\r\n\r\n");
        // The pause has to outlast the reader's silence limit. If the script returned first, the
        // connection would close and look like a normal end.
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
    // What came before the stall is still handed out, although the last read reports failure.
    EXPECT_TRUE(ReadAll(reader) == audio);
    EXPECT_FALSE(reader.EndOfStream());
}

TEST(StreamReaderLoopback, BadServersFailStart) {
    struct Case {
        const char* what;
        LoopbackServer::Script script;
    };
    // Each script breaks the header phase in another way: too long, silent, too slow, cut off or
    // not a status line. The slow one would need 126 bytes at one a second, over two minutes.
    // Every byte is fresh progress, so only a limit on the whole phase can end it early.
    const std::vector<Case> cases = {
        {"headers longer than the limit",
         [](LoopbackConnection& c, const std::string&) {
             c.Send("ICY 200 OK\r\nx-pad: " + std::string(9000, 'x') + "\r\n\r\n");
             c.Pause(2000);
         }},
        {"accepts and never answers", [](LoopbackConnection& c, const std::string&) { c.Pause(10000); }},
        {"one byte a second",
         [](LoopbackConnection& c, const std::string&) {
             const std::string head = "ICY 200 OK\r\nicy-name: " + std::string(100, 's') + "\r\n\r\n";
             for (char byte : head) {
                 // Once the reader has given up, sending fails and the script returns instead of
                 // pausing for each remaining byte.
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
    // Each thread writes only its own element and the vector is not resized, so no lock is needed.
    // A value left at -1 would show a run that stored no result.
    std::vector<int> results(cases.size(), -1);
    // The cases wait out the reader's time limits, so they run side by side.
    for (size_t i = 0; i < cases.size(); ++i) {
        // The index is copied because the loop goes on changing it. The rest is captured by
        // reference, which holds because every thread is joined before the test ends.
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
    const uint16_t port = test::FreeLoopbackPort();
    ASSERT_TRUE(reader.SetUrl(Wide("http://127.0.0.1:" + std::to_string(port) + "/")));
    EXPECT_FALSE(reader.Start());
    // A refused connection names host and port, while an unknown host is reported by name alone.
    // The .invalid name serves for the second, as it is reserved and does not resolve.
    EXPECT_EQ(reader.FailureText(), "cannot connect to 127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(reader.SetUrl(u"http://name.invalid/"));
    EXPECT_FALSE(reader.Start());
    EXPECT_EQ(reader.FailureText(), "the host name.invalid is unknown");
}

TEST(StreamReaderLoopback, MetadataLengthClaimingMoreThanArrives) {
    const std::string audio = Audio(500);
    LoopbackServer server([&](LoopbackConnection& c, const std::string&) {
        // The length byte 255 announces 255 * 16 = 4080 bytes, but only 16 follow before the
        // connection closes. Those 16 must turn up neither as audio nor as a title, and the close
        // still counts as a normal end.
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
            // Gives Start time to connect and wait for the answer, well before the server speaks
            // at 3 seconds.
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
            // The work is done in the condition: the loop ends when a send fails because the
            // reader has closed, or after 2000 chunks, about 16 MB.
            for (int i = 0; i < 2000 && c.Send(chunk); ++i) {
            }
        });
        StreamReader reader;
        ASSERT_TRUE(reader.SetBufferBlocks(4));
        ASSERT_TRUE(reader.SetUrl(Wide(endless.Url())));
        ASSERT_TRUE(reader.Start());
        EXPECT_FALSE(reader.SetBufferBlocks(8)); // refused while a stream holds the pool
        // Nobody reads yet, so all four blocks fill and stay full. Only then are the byte counts
        // below exact.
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
        // Stop empties the pool, as checked below, so the consumer needs this head start to take
        // the four full blocks its own check counts on.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reader.Stop();
        consumer.join();
        EXPECT_EQ(reader.FilledCount(), 0u);
        // Accepted again because Stop has released the pool.
        EXPECT_TRUE(reader.SetBufferBlocks(8));
    }
}

} // namespace
} // namespace zeplo
