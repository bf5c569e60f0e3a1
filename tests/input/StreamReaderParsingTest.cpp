#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "input/StreamReader.h"
#include "input/StreamReaderMetadata.h"
#include "input/StreamReaderRequest.h"
#include "input/StreamReaderResponse.h"
#include "support/IcyMetadata.h"

namespace zeplo {
namespace {

using test::MetaBlock;

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text) {
    return Narrow(std::u16string(text));
}

std::string Utf8(std::u16string_view wide) {
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t ch = wide[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < wide.size()) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else if (ch < 0x800) {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (ch >> 18));
            out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

TEST(StreamReaderResponse, StatusLinesAndHeaders) {
    struct Case {
        std::string text;
        ResponseParse result;
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"ICY 200 OK\r\n\r\n", ResponseParse::Complete, 200},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\nAUDIO", ResponseParse::Complete, 200},
        {"HTTP/1.1 302 Found\r\nLocation: http://other:8000/live\r\n\r\n", ResponseParse::Complete, 302},
        {"HTTP/1.0 404 Not Found\r\n\r\n", ResponseParse::Failed, 404},
        {"HTTP/1.0 301 Moved\r\n\r\n", ResponseParse::Failed, 301},
        {"garbage\r\n\r\n", ResponseParse::Failed, -1},
        // The status is judged once its line is complete, however the line arrives.
        {"IC", ResponseParse::NeedMore, 0},
        {"HTTP/1.0 200 OK\r\nicy-name: x", ResponseParse::NeedMore, 200},
        {"HTTP/1.0 500 Oops\r\nicy-name: x", ResponseParse::Failed, 500},
        {"HTTP/1.0 200 OK\r\nX: " + std::string(2100, 'a'), ResponseParse::Failed, 200},
        {std::string(2100, 'a'), ResponseParse::Failed, 0},
    };
    for (const Case& c : cases) {
        StreamResponse response;
        EXPECT_EQ(ParseStreamResponse(c.text, response), c.result) << c.text.substr(0, 40);
        if (c.result != ResponseParse::NeedMore || c.status != 0) {
            EXPECT_EQ(response.Status, c.status) << c.text.substr(0, 40);
        }
    }

    // Headers that end exactly at the limit pass; one byte more fails.
    const std::string head = "HTTP/1.0 200 OK\r\nX: ";
    const std::string fits = head + std::string(kStreamHeaderLimit - head.size() - 4, 'b') + "\r\n\r\n";
    StreamResponse response;
    EXPECT_EQ(ParseStreamResponse(fits, response), ResponseParse::Complete);
    EXPECT_EQ(response.HeaderBytes, kStreamHeaderLimit);
    const std::string over = head + std::string(kStreamHeaderLimit - head.size() - 3, 'b') + "\r\n\r\n";
    EXPECT_EQ(ParseStreamResponse(over, response), ResponseParse::Failed);
}

TEST(StreamReaderResponse, StationHeaders) {
    StreamResponse response;
    const std::string text = "ICY 200 OK\r\n"
                             "icy-name:  Radio One\r\n"
                             "ICE-NAME: Radio Ice\r\n"
                             "icy-genre:Jazz\r\n"
                             "icy-url: http://radio.example/\r\n"
                             "icy-metaint: 16000\r\n"
                             "x-note: icy-genre: not a header\r\n\r\n";
    ASSERT_EQ(ParseStreamResponse(text, response), ResponseParse::Complete);
    EXPECT_EQ(response.Name, "Radio Ice"); // the ice- value wins, whichever comes first
    EXPECT_EQ(response.Genre, "Jazz");
    EXPECT_EQ(response.Url, "http://radio.example/");
    EXPECT_EQ(response.MetaInt, 16000);
    EXPECT_TRUE(response.IsIcy);
    EXPECT_EQ(response.HeaderBytes, text.size());

    ASSERT_EQ(ParseStreamResponse("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", response),
              ResponseParse::Complete);
    EXPECT_FALSE(response.IsIcy);
    EXPECT_EQ(response.MetaInt, 0);

    for (const char* bad : {"-5", "abc", "99999999999"}) {
        ASSERT_EQ(
            ParseStreamResponse(std::string("ICY 200 OK\r\nicy-metaint: ") + bad + "\r\n\r\n", response),
            ResponseParse::Complete);
        EXPECT_EQ(response.MetaInt, 0) << bad;
    }

    // Values are cut at 256 bytes, except Location, which is refused rather than followed cut.
    const std::string longValue(300, 'n');
    ASSERT_EQ(ParseStreamResponse("ICY 200 OK\r\nicy-name: " + longValue + "\r\n\r\n", response),
              ResponseParse::Complete);
    EXPECT_EQ(response.Name, longValue.substr(0, 256));
    ASSERT_EQ(
        ParseStreamResponse("HTTP/1.0 302 Found\r\nLocation: http://h/" + longValue + "\r\n\r\n", response),
        ResponseParse::Complete);
    EXPECT_EQ(response.Location, "");
}

TEST(StreamReaderRequest, DirectAndProxyForms) {
    struct Case {
        std::u16string url;
        bool useProxy;
        std::u16string proxy;
        bool ok;
        std::string host;
        uint16_t port;
        std::string requestLine;
    };
    const std::vector<Case> cases = {
        {u"http://radio.example:8000/live", false, u"", true, "radio.example", 8000, "GET /live HTTP/1.0"},
        {u"http://radio.example", false, u"", true, "radio.example", 80, "GET / HTTP/1.0"},
        {u"http://radio.example/a/b?c=d", false, u"", true, "radio.example", 80, "GET /a/b?c=d HTTP/1.0"},
        {u"http://radio.example/live", true, u"proxy.lan:3128", true, "proxy.lan", 3128,
         "GET http://radio.example/live HTTP/1.0"},
        {u"http://radio.example/live", true, u"http://proxy.lan:3128", true, "proxy.lan", 3128,
         "GET http://radio.example/live HTTP/1.0"},
        {u"http://radio.example/live", true, u"proxy.lan", true, "proxy.lan", 80,
         "GET http://radio.example/live HTTP/1.0"},
        // A proxy that is switched off, or empty, is not used.
        {u"http://radio.example/live", false, u"proxy.lan:3128", true, "radio.example", 80,
         "GET /live HTTP/1.0"},
        {u"http://radio.example/live", true, u"", true, "radio.example", 80, "GET /live HTTP/1.0"},
        // Line breaks and blanks cannot end the request line early.
        {u"http://h/a b\r\nX-Evil: 1", false, u"", true, "h", 80, "GET /a%20b%0D%0AX-Evil:%201 HTTP/1.0"},
        {u"http://h/caf\u00e9", false, u"", true, "h", 80, "GET /caf%C3%A9 HTTP/1.0"},
        {u"http:///live", false, u"", false, "", 80, ""},
        {u"http://h:0/", false, u"", false, "", 80, ""},
        {u"http://h:70000/", false, u"", false, "", 80, ""},
        {u"http://h/", true, u":3128", false, "", 80, ""},
        {u"ftp://h/", false, u"", false, "", 80, ""},
    };
    for (const Case& c : cases) {
        StreamRequest request;
        ASSERT_EQ(BuildStreamRequest(c.url, c.useProxy, c.proxy, u"Agent\r\nX: 1", request), c.ok)
            << Narrow(c.url);
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(request.Host, c.host) << Narrow(c.url);
        EXPECT_EQ(request.Port, c.port) << Narrow(c.url);
        EXPECT_EQ(request.Text, c.requestLine + "\r\nHost: " + c.host +
                                    "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: Agent??X: 1\r\n\r\n")
            << Narrow(c.url);
    }
}

TEST(StreamReaderTitle, ParsesStreamTitle) {
    struct Case {
        std::string text;
        bool ok;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"StreamTitle='Artist - Song';", true, "Artist - Song"},
        {"StreamTitle='Artist - Song';StreamUrl='http://x/';", true, "Artist - Song"},
        {"StreamTitle='';", true, ""},
        {"StreamTitle='Semi; colon';", true, "Semi; colon"},
        {"StreamTitle='No closing quote;", true, "No closing quote"},
        {"StreamTitle='No end at all", false, ""},
        {"StreamUrl='http://x/';", false, ""},
        {"StreamTitle=", false, ""},
        // Valid UTF-8 is read as UTF-8, anything else in the ANSI code page.
        {"StreamTitle='Caf\xE9';", true, "Caf\xC3\xA9"},
        {"StreamTitle='Caf\xC3\xA9 \xC3\xA9l\xC3\xA8ve - \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC';", true,
         "Caf\xC3\xA9 \xC3\xA9l\xC3\xA8ve - \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"},
        {"StreamTitle='\xF0\x9F\x8E\xB5 Note';", true, "\xF0\x9F\x8E\xB5 Note"},
        {"StreamTitle='\x80 is \xE2\x82\xAC';", true, "\xE2\x82\xAC is \xC3\xA2\xE2\x80\x9A\xC2\xAC"},
        {"StreamTitle='\xC0\xAF overlong';", true, "\xC3\x80\xC2\xAF overlong"},
        {"StreamTitle='\xED\xA0\x80 surrogate';", true, "\xC3\xAD\xC2\xA0\xE2\x82\xAC surrogate"},
    };
    for (const Case& c : cases) {
        const std::string block = MetaBlock(c.text);
        char16_t title[kStreamTextChars] = u"x";
        EXPECT_EQ(ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), block.size(), title,
                                   kStreamTextChars),
                  c.ok)
            << c.text;
        EXPECT_EQ(Utf8(title), c.title) << c.text;
    }
    // Only a complete block is parsed.
    const std::string block = MetaBlock("StreamTitle='A';");
    char16_t title[kStreamTextChars];
    EXPECT_FALSE(ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), block.size() - 1, title,
                                  kStreamTextChars));
    EXPECT_FALSE(
        ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), 0, title, kStreamTextChars));
}

// A stream of audio with a metadata block after every metaInt bytes, and the blocks that were kept.
struct IcyFixture {
    std::string wire;
    std::string audio;
    std::vector<std::string> kept;
};

IcyFixture MakeIcyStream(int32_t metaInt, const std::vector<std::string>& texts) {
    IcyFixture fixture;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string audio(static_cast<size_t>(metaInt), '\0');
        for (size_t j = 0; j < audio.size(); ++j) {
            audio[j] = static_cast<char>((i * 7 + j) % 251);
        }
        fixture.audio += audio;
        fixture.wire += audio;
        const std::string block = texts[i].empty() ? std::string(1, '\0') : MetaBlock(texts[i]);
        fixture.wire += block;
        if (!texts[i].empty() && block.size() <= kMetaBufBytes) {
            fixture.kept.push_back(block);
        }
    }
    fixture.wire += "tail";
    fixture.audio += "tail";
    return fixture;
}

// Feeds the wire in runs whose sizes come from next(); returns the audio and each completed block.
std::string FeedInRuns(IcyMetadataFilter& filter, const std::string& wire,
                       const std::function<size_t()>& next, std::vector<std::string>& completed) {
    std::string audio;
    for (size_t at = 0; at < wire.size();) {
        const size_t length = std::min(next(), wire.size() - at);
        std::string run = wire.substr(at, length);
        const size_t removed = filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size());
        audio += run.substr(0, run.size() - removed);
        if (filter.BlockCompleted()) {
            completed.emplace_back(reinterpret_cast<const char*>(filter.Block()), filter.BlockLength());
        }
        at += length;
    }
    return audio;
}

TEST(StreamReaderMetadata, RemovesBlocksOverAnySplit) {
    const std::string longText = "StreamTitle='" + std::string(300, 'L') + "';";
    const IcyFixture fixture =
        MakeIcyStream(40, {"StreamTitle='One';", "", "StreamTitle='Two';StreamUrl='u';", longText, "",
                           "StreamTitle='Three';"});
    ASSERT_EQ(fixture.kept.size(), 3u);

    // Byte by byte every block completes in a run of its own, so each is seen.
    {
        IcyMetadataFilter filter;
        filter.Reset(40);
        std::vector<std::string> completed;
        EXPECT_EQ(FeedInRuns(
                      filter, fixture.wire, [] { return size_t{1}; }, completed),
                  fixture.audio);
        EXPECT_EQ(completed, fixture.kept);
    }
    // Whole, and in random runs: the audio comes out intact and the last kept block is the last one.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        IcyMetadataFilter filter;
        filter.Reset(40);
        std::vector<std::string> completed;
        const size_t most = round == 0 ? fixture.wire.size() : 1 + random() % 120;
        const std::string audio = FeedInRuns(
            filter, fixture.wire, [&] { return round == 0 ? most : 1 + random() % most; }, completed);
        ASSERT_EQ(audio, fixture.audio) << "round " << round;
        ASSERT_FALSE(completed.empty());
        EXPECT_EQ(completed.back(), fixture.kept.back());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(filter.Block()), filter.BlockLength()),
                  fixture.kept.back());
    }
}

TEST(StreamReaderMetadata, WithoutIntervalNothingIsRemoved) {
    IcyMetadataFilter filter;
    filter.Reset(0);
    std::string run = std::string(1, '\x02') + "StreamTitle='x';";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 0u);
    EXPECT_FALSE(filter.BlockCompleted());
}

TEST(StreamReaderMetadata, ZeroLengthBlockRemovesOneByte) {
    IcyMetadataFilter filter;
    filter.Reset(4);
    std::string run = std::string("abcd") + '\0' + "efgh";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 1u);
    EXPECT_EQ(run.substr(0, 8), "abcdefgh");
    EXPECT_FALSE(filter.BlockCompleted());
    EXPECT_EQ(filter.MetaLeft(), 0);
}

TEST(StreamReaderMetadata, BlockClaimingMoreThanArrivesIsHeldBack) {
    IcyMetadataFilter filter;
    filter.Reset(4);
    std::string run = std::string("abcd") + '\xFF' + "short";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 6u);
    EXPECT_EQ(run.substr(0, 4), "abcd");
    EXPECT_FALSE(filter.BlockCompleted());
    EXPECT_EQ(filter.MetaLeft(), -(255 * 16 - 5));
}

TEST(StreamReaderSettings, UrlsAndPoolSizes) {
    StreamReader reader;
    EXPECT_TRUE(reader.NetworkReady());
    EXPECT_TRUE(reader.SetUrl(u"http://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"HTTP://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"https://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u" http://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"http://radio.example/" + std::u16string(240, u'a')));
    EXPECT_EQ(reader.GetUserAgent(), u"Unknown");

    EXPECT_EQ(reader.TotalBlocks(), 64u);
    EXPECT_EQ(reader.PrebufferBlocks(), 32u);
    EXPECT_FALSE(reader.SetBufferBlocks(1));
    EXPECT_FALSE(reader.SetPrebufferBlocks(100));
    EXPECT_FALSE(reader.SetPrebufferBlocks(1));
    EXPECT_TRUE(reader.SetBufferBlocks(8));
    EXPECT_EQ(reader.PrebufferBlocks(), 8u);
    EXPECT_FALSE(reader.SetPrebufferBlocks(9));
    EXPECT_TRUE(reader.SetPrebufferBlocks(2));

    bool useProxy = true;
    std::u16string proxy = u"x";
    reader.GetProxy(&useProxy, &proxy);
    EXPECT_FALSE(useProxy);
    EXPECT_EQ(proxy, u"");
    EXPECT_TRUE(reader.SetProxy(true, u"proxy.lan:3128"));
    reader.GetProxy(&useProxy, &proxy);
    EXPECT_TRUE(useProxy);
    EXPECT_EQ(proxy, u"proxy.lan:3128");

    // Nothing known yet: outputs are cleared, results say so.
    char16_t name[kStreamTextChars] = u"old";
    char16_t title[kStreamTextChars] = u"old";
    EXPECT_FALSE(reader.GetInfo(name, nullptr, nullptr));
    EXPECT_EQ(Narrow(name), "");
    EXPECT_FALSE(reader.GetTitle(title));
    reader.SetNameIfEmpty(u"From a tag");
    reader.SetNameIfEmpty(u"Second");
    EXPECT_TRUE(reader.GetInfo(name, nullptr, nullptr));
    EXPECT_EQ(Narrow(name), "From a tag");

    // Without a stream a read fails at once.
    char buffer[16];
    uint32_t got = 5;
    EXPECT_FALSE(reader.Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    uint32_t total = 1, filled = 1;
    reader.GetBufferStatus(&total, &filled);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(filled, 0u);
}

} // namespace
} // namespace zeplo
