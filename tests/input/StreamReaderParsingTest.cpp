/*
 * Feeds text and bytes straight to the parsing layers beneath the stream reader, with no
 * connection made. Most tests run a table of inputs through one function: response headers, URLs
 * and references, request text, play lists or stream titles. The metadata tests build a stream
 * with known audio and blocks, cut it into runs of different sizes and check that the filter gives
 * back exactly that audio. The last test covers the settings of a reader that has not been started
 * and the results it gives without a stream.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "input/StreamConnect.h"
#include "input/StreamPlaylist.h"
#include "input/StreamReader.h"
#include "input/StreamReaderMetadata.h"
#include "input/StreamReaderRequest.h"
#include "input/StreamReaderResponse.h"
#include "support/IcyMetadata.h"

namespace zeplo {
namespace {

using test::MetaBlock;

// Each unit is cut to one byte, which is right only for ASCII. Titles with other characters are
// compared through Utf8 instead.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text) {
    return Narrow(std::u16string(text));
}

// Turns UTF-16 into UTF-8 so that expected titles can be written as bytes. The number of bytes
// depends on the code point: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC, and from U+10000 on
// there are four.
std::string Utf8(std::u16string_view wide) {
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t ch = wide[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < wide.size()) {
            // Joins a surrogate pair and steps over its second half. D83C DFB5 gives 0x10000 +
            // (0x3C << 10) + 0x3B5 = 0x1F3B5, which the last branch writes as F0 9F 8E B5.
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
    // A status of 0 means that no status line was complete yet, and -1 that the first line was
    // none. A bad status fails as soon as its line has ended, as the 500 case shows with its
    // headers still open. The two cases with 8200 letters fail because the headers pass the limit
    // without ending: one keeps its 200, the other never finished a line.
    const std::vector<Case> cases = {
        {"ICY 200 OK\r\n\r\n", ResponseParse::Complete, 200},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\nAUDIO", ResponseParse::Complete, 200},
        {"HTTP/1.1 302 Found\r\nLocation: http://other:8000/live\r\n\r\n", ResponseParse::Complete, 302},
        {"HTTP/1.0 404 Not Found\r\n\r\n", ResponseParse::Failed, 404},
        // Every redirect form is taken, also without a Location (the connection then says why).
        {"HTTP/1.0 301 Moved\r\n\r\n", ResponseParse::Complete, 301},
        {"HTTP/1.1 303 See Other\r\nLocation: /x\r\n\r\n", ResponseParse::Complete, 303},
        {"HTTP/1.1 307 Temporary Redirect\r\nLocation: /x\r\n\r\n", ResponseParse::Complete, 307},
        {"HTTP/1.1 308 Permanent Redirect\r\nLocation: /x\r\n\r\n", ResponseParse::Complete, 308},
        {"HTTP/1.1 304 Not Modified\r\n\r\n", ResponseParse::Failed, 304},
        {"garbage\r\n\r\n", ResponseParse::Failed, -1},
        // The status is judged once its line is complete, however the line arrives.
        {"IC", ResponseParse::NeedMore, 0},
        {"HTTP/1.0 200 OK\r\nicy-name: x", ResponseParse::NeedMore, 200},
        {"HTTP/1.0 500 Oops\r\nicy-name: x", ResponseParse::Failed, 500},
        {"HTTP/1.0 200 OK\r\nX: " + std::string(8200, 'a'), ResponseParse::Failed, 200},
        {std::string(8200, 'a'), ResponseParse::Failed, 0},
    };
    for (const Case& c : cases) {
        StreamResponse response;
        EXPECT_EQ(ParseStreamResponse(c.text, response), c.result) << c.text.substr(0, 40);
        // Leaves out the status check for the case that is still inside its first line, where only
        // the result matters.
        if (c.result != ResponseParse::NeedMore || c.status != 0) {
            EXPECT_EQ(response.Status, c.status) << c.text.substr(0, 40);
        }
    }

    // Headers that end exactly at the limit pass; one byte more fails.
    const std::string head = "HTTP/1.0 200 OK\r\nX: ";
    // The filler is the limit less the head and the four bytes of the final line ends, so the
    // whole text is exactly as long as the limit. Taking off 3 instead of 4 below makes it one
    // byte longer.
    const std::string fits = head + std::string(kStreamHeaderLimit - head.size() - 4, 'b') + "\r\n\r\n";
    StreamResponse response;
    EXPECT_EQ(ParseStreamResponse(fits, response), ResponseParse::Complete);
    EXPECT_EQ(response.HeaderBytes, kStreamHeaderLimit);
    const std::string over = head + std::string(kStreamHeaderLimit - head.size() - 3, 'b') + "\r\n\r\n";
    EXPECT_EQ(ParseStreamResponse(over, response), ResponseParse::Failed);
}

TEST(StreamReaderResponse, StationHeaders) {
    StreamResponse response;
    // Names match in any case, the space after the colon may be missing, and extra spaces before a
    // value are dropped. The x-note line checks that a header name counts only at the start of a
    // line, so Genre must stay Jazz.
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
    // The count takes in the closing blank line, so the audio would begin at exactly this offset.
    EXPECT_EQ(response.HeaderBytes, text.size());
    EXPECT_EQ(response.BitRate, 0);

    // The same response object is used again, so the MetaInt of 0 below shows that nothing is left
    // over from the previous parse. The content type is put in lower case and loses its
    // parameters, and only the first number of 24,24 is taken.
    ASSERT_EQ(
        ParseStreamResponse("HTTP/1.0 200 OK\r\nContent-Type: Audio/MPEG; charset=x\r\nicy-br: 24,24\r\n\r\n",
                            response),
        ResponseParse::Complete);
    EXPECT_EQ(response.MetaInt, 0);
    EXPECT_EQ(response.ContentType, "audio/mpeg");
    EXPECT_EQ(response.BitRate, 24);
    ASSERT_EQ(ParseStreamResponse("HTTP/1.0 404 Not\x01 Found\r\n\r\n", response), ResponseParse::Failed);
    EXPECT_EQ(response.Reason, "Not? Found"); // shown to the user: printable text only

    // A negative number, a word and a value too large for 32 bits are all read as no interval. The
    // response itself stays valid, so a bad header does not cost the listener the station.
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

TEST(StreamReaderUrl, ParsesAndResolvesReferences) {
    struct Case {
        std::string text;
        bool ok;
        bool secure;
        std::string host;
        uint16_t port;
        std::string target;
        std::string authority;
    };
    // A missing path becomes /, a fragment is dropped, and an empty port means the default one.
    // Authority leaves the default port out and puts the brackets back around an IPv6 host, which
    // Host holds without them. Ports must lie between 1 and 65535 with nothing after the digits,
    // and the scheme must be in lower case.
    const std::vector<Case> cases = {
        {"http://radio.example:8000/live", true, false, "radio.example", 8000, "/live", "radio.example:8000"},
        {"http://radio.example", true, false, "radio.example", 80, "/", "radio.example"},
        {"http://radio.example:80/a?b#frag", true, false, "radio.example", 80, "/a?b", "radio.example"},
        {"http://radio.example?x=1", true, false, "radio.example", 80, "/?x=1", "radio.example"},
        {"https://radio.example/live", true, true, "radio.example", 443, "/live", "radio.example"},
        {"https://radio.example:8443/", true, true, "radio.example", 8443, "/", "radio.example:8443"},
        {"https://radio.example:/", true, true, "radio.example", 443, "/", "radio.example"},
        {"http://[::1]:8000/live", true, false, "::1", 8000, "/live", "[::1]:8000"},
        {"http:///live", false, false, "", 0, "", ""},
        {"http://h:0/", false, false, "", 0, "", ""},
        {"http://h:70000/", false, false, "", 0, "", ""},
        {"http://h:80x/", false, false, "", 0, "", ""},
        {"HTTP://h/", false, false, "", 0, "", ""},
        {"ftp://h/", false, false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        StreamUrl url;
        ASSERT_EQ(ParseStreamUrl(c.text, url), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(url.Secure, c.secure) << c.text;
            EXPECT_EQ(url.Host, c.host) << c.text;
            EXPECT_EQ(url.Port, c.port) << c.text;
            EXPECT_EQ(url.Target, c.target) << c.text;
            EXPECT_EQ(url.Authority(), c.authority) << c.text;
        }
    }

    StreamUrl base;
    ASSERT_TRUE(ParseStreamUrl("http://radio.example:8000/lists/one/list.pls?x=1", base));
    // References start from the directory /lists/one/. For ../two/./live the first step climbs to
    // /lists/, then two is entered and the dot dropped, giving /lists/two/live. Climbing past the
    // root stays at the root, a lone query replaces only the query, and an empty reference gives
    // the base itself. Unlike ParseStreamUrl, a reference may spell its scheme in capitals; the
    // scheme is then lowered, but the host keeps its case.
    const std::vector<std::pair<std::string, std::string>> references = {
        {"http://other/live", "http://other/live"},
        {"HTTPS://Other:8443/live", "https://Other:8443/live"},
        {"//cdn.example/live", "http://cdn.example/live"},
        {"/live", "http://radio.example:8000/live"},
        {"live.mp3", "http://radio.example:8000/lists/one/live.mp3"},
        {"../two/./live", "http://radio.example:8000/lists/two/live"},
        {"../../../../live", "http://radio.example:8000/live"},
        {"?y=2", "http://radio.example:8000/lists/one/list.pls?y=2"},
        {"  /padded  ", "http://radio.example:8000/padded"},
        {"", "http://radio.example:8000/lists/one/list.pls?x=1"},
    };
    for (const auto& [reference, expected] : references) {
        StreamUrl resolved;
        ASSERT_TRUE(ResolveStreamReference(base, reference, resolved)) << reference;
        EXPECT_EQ(resolved.Text(), expected) << reference;
    }
    StreamUrl resolved;
    // A list or a redirect comes from a server, so a reference to a local file or another protocol
    // must not resolve.
    EXPECT_FALSE(ResolveStreamReference(base, "file:///etc/passwd", resolved));
    EXPECT_FALSE(ResolveStreamReference(base, "mms://old.example/live", resolved));
}

TEST(StreamReaderRequest, DirectProxyAndTunnelForms) {
    struct Case {
        std::string url;
        bool useProxy;
        std::u16string proxy;
        bool ok;
        std::string host;
        uint16_t port;
        std::string requestLine;
        std::string hostHeader;
        std::string tunnel;
    };
    // Host and port say where to connect: the station, or the proxy when one is in use, with port
    // 80 if the proxy names none. The CONNECT line always carries the port, even the default 443,
    // while the Host header of the request leaves a default port out. A proxy without a host or
    // with a port above 65535 fails the build.
    const std::vector<Case> cases = {
        {"http://radio.example:8000/live", false, u"", true, "radio.example", 8000, "GET /live HTTP/1.0",
         "radio.example:8000", ""},
        {"http://radio.example", false, u"", true, "radio.example", 80, "GET / HTTP/1.0", "radio.example",
         ""},
        {"http://radio.example/a/b?c=d", false, u"", true, "radio.example", 80, "GET /a/b?c=d HTTP/1.0",
         "radio.example", ""},
        {"https://radio.example/live", false, u"", true, "radio.example", 443, "GET /live HTTP/1.0",
         "radio.example", ""},
        {"https://radio.example:8443/live", false, u"", true, "radio.example", 8443, "GET /live HTTP/1.0",
         "radio.example:8443", ""},
        // A proxy is asked for the whole URL; the Host header still names the station.
        {"http://radio.example:8000/live", true, u"proxy.lan:3128", true, "proxy.lan", 3128,
         "GET http://radio.example:8000/live HTTP/1.0", "radio.example:8000", ""},
        {"http://radio.example/live", true, u"http://proxy.lan:3128", true, "proxy.lan", 3128,
         "GET http://radio.example/live HTTP/1.0", "radio.example", ""},
        {"http://radio.example/live", true, u"proxy.lan", true, "proxy.lan", 80,
         "GET http://radio.example/live HTTP/1.0", "radio.example", ""},
        // An https station goes through a tunnel, and the request inside it is the plain one.
        {"https://radio.example/live", true, u"proxy.lan:3128", true, "proxy.lan", 3128, "GET /live HTTP/1.0",
         "radio.example", "CONNECT radio.example:443 HTTP/1.0\r\nHost: radio.example:443\r\n"},
        // A proxy that is switched off, or empty, is not used.
        {"http://radio.example/live", false, u"proxy.lan:3128", true, "radio.example", 80,
         "GET /live HTTP/1.0", "radio.example", ""},
        {"http://radio.example/live", true, u"", true, "radio.example", 80, "GET /live HTTP/1.0",
         "radio.example", ""},
        {"http://h/", true, u":3128", false, "", 80, "", "", ""},
        {"http://h/", true, u"proxy.lan:99999", false, "", 80, "", "", ""},
    };
    for (const Case& c : cases) {
        StreamUrl url;
        ASSERT_TRUE(ParseStreamUrl(c.url, url)) << c.url;
        StreamRequest request;
        // The agent contains a line break on purpose. Both of its characters must come out as
        // question marks, or the rest would be sent as a header of its own.
        ASSERT_EQ(BuildStreamRequest(url, c.useProxy, c.proxy, u"Agent\r\nX: 1", request), c.ok) << c.url;
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(request.Host, c.host) << c.url;
        EXPECT_EQ(request.Port, c.port) << c.url;
        EXPECT_EQ(request.Secure, url.Secure) << c.url;
        // The server name remains the station's even when the connection goes to a proxy.
        EXPECT_EQ(request.ServerName, url.Host) << c.url;
        EXPECT_EQ(request.Text, c.requestLine + "\r\nHost: " + c.hostHeader +
                                    "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: Agent??X: 1\r\n\r\n")
            << c.url;
        // Without a tunnel the text must be empty. With one, it gets the same cleaned agent and
        // its own blank line.
        EXPECT_EQ(request.Tunnel, c.tunnel.empty() ? "" : c.tunnel + "User-Agent: Agent??X: 1\r\n\r\n")
            << c.url;
    }

    // What a user types may hold anything; none of it can end the request line early.
    StreamUrl url;
    ASSERT_TRUE(ParseUserStreamUrl(u"http://h/a b\r\nX-Evil: 1", url));
    // The space, CR and LF are written as %20, %0D and %0A, so the text stays one target; the
    // colon needs no change. Characters outside ASCII are encoded from their UTF-8 bytes, so
    // U+00E9 gives %C3%A9 below.
    EXPECT_EQ(url.Target, "/a%20b%0D%0AX-Evil:%201");
    ASSERT_TRUE(ParseUserStreamUrl(u"https://h/caf\u00e9", url));
    EXPECT_EQ(url.Target, "/caf%C3%A9");
    EXPECT_FALSE(ParseUserStreamUrl(u"HTTPS://h/", url));
}

TEST(StreamReaderPlaylist, KindsAndEntries) {
    struct Case {
        std::string contentType;
        std::string path;
        std::string text;
        PlaylistKind kind;
        std::vector<std::string> entries;
    };
    // Holds a byte order mark, a blank line and a section name in mixed case before the entries.
    // They must come out by number, with File10 after File2, which sorting as text would reverse.
    // Filex has no number and File3 no value, so both are dropped, and spaces around a value are
    // removed.
    const std::string pls = "\xEF\xBB\xBF\r\n[Playlist]\r\nNumberOfEntries=3\r\nFile2=http://two/\r\n"
                            "Title2=Two\r\nFile1= http://one/live \r\nFile10=http://ten/\r\nFilex=bad\r\n"
                            "File3=\r\nVersion=2\r\n";
    // Lines that start with # and blank lines are no entries. The last entry loses its indent and
    // its CR but stays relative, since no base URL is given here.
    const std::string m3u = "#EXTM3U\n#EXTINF:-1,Station\nhttp://one/live\n\n  relative.mp3\r\n";
    // Starts like an ordinary M3U list; the #EXT-X- tag is what makes it HLS.
    const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg1.aac\n";
    // The content type decides first, then the first line of the text, then the extension of the
    // path. For the extension, case and a query are ignored, so /radio.M3U?x=1 counts as a list.
    // An audio type outweighs a list name, which keeps a station at /radio.m3u from being read as
    // text.
    const std::vector<Case> cases = {
        {"audio/x-scpls",
         "/listen",
         pls,
         PlaylistKind::Pls,
         {"http://one/live", "http://two/", "http://ten/"}},
        {"text/plain", "/listen", pls, PlaylistKind::Pls, {"http://one/live", "http://two/", "http://ten/"}},
        {"audio/x-mpegurl", "/listen", m3u, PlaylistKind::M3u, {"http://one/live", "relative.mp3"}},
        {"application/vnd.apple.mpegurl", "/x", hls, PlaylistKind::Hls, {"seg1.aac"}},
        // A plain list without its first line is known by its name, unless the server says audio.
        {"text/plain", "/radio.M3U?x=1", "http://one/\n", PlaylistKind::M3u, {"http://one/"}},
        {"", "/radio.pls", "", PlaylistKind::Pls, {}},
        {"audio/mpeg", "/radio.m3u", "\xFF\xFB", PlaylistKind::None, {}},
        {"audio/mpeg", "/live", "ID3", PlaylistKind::None, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SniffPlaylist(c.contentType, c.path, c.text), c.kind) << c.path << " " << c.contentType;
        if (c.kind != PlaylistKind::None) {
            EXPECT_EQ(PlaylistEntries(c.text), c.entries) << c.path;
        }
    }
    EXPECT_TRUE(HasPlaylistExtension(u"/music/Radio.PLS"));
    EXPECT_TRUE(HasPlaylistExtension(u"a.m3u8"));
    EXPECT_FALSE(HasPlaylistExtension(u"a.mp3"));
    // Without a dot the word is a file name, not an extension.
    EXPECT_FALSE(HasPlaylistExtension(u"m3u"));
}

TEST(StreamReaderTitle, ParsesStreamTitle) {
    struct Case {
        std::string text;
        bool ok;
        std::string title;
    };
    // A title ends at a quote followed by a semicolon, so a semicolon alone may stand inside it.
    // If that pair is absent a final semicolon will do, and with neither the title is refused. The
    // choice of encoding covers the whole text: one stray 0x80 makes the later E2 82 AC be read as
    // three separate characters too. Overlong forms and encoded surrogates are not valid UTF-8, so
    // they are also read in the code page.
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
        // Filled beforehand, so the empty title expected from a refused block shows that the
        // output was cleared.
        char16_t title[kStreamTextChars] = u"x";
        EXPECT_EQ(ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), block.size(), title,
                                   kStreamTextChars),
                  c.ok)
            << c.text;
        EXPECT_EQ(Utf8(title), c.title) << c.text;
    }
    // Only a complete block is parsed.
    const std::string block = MetaBlock("StreamTitle='A';");
    // Both calls below give less than the whole block, first one byte short and then nothing at
    // all.
    char16_t title[kStreamTextChars];
    EXPECT_FALSE(ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), block.size() - 1, title,
                                  kStreamTextChars));
    EXPECT_FALSE(
        ParseStreamTitle(reinterpret_cast<const uint8_t*>(block.data()), 0, title, kStreamTextChars));
}

// A stream of audio with a metadata block after every metaInt bytes, and the blocks that were kept.
struct IcyFixture {
    // What a server would send, with the blocks still between the audio. The audio member holds
    // the same bytes without them, and kept lists the blocks the filter should offer, each with
    // its length byte.
    std::string wire;
    std::string audio;
    std::vector<std::string> kept;
};

IcyFixture MakeIcyStream(int32_t metaInt, const std::vector<std::string>& texts) {
    IcyFixture fixture;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string audio(static_cast<size_t>(metaInt), '\0');
        for (size_t j = 0; j < audio.size(); ++j) {
            // Each interval starts 7 higher than the one before it, so audio joined at the wrong
            // place or taken from the wrong interval does not match.
            audio[j] = static_cast<char>((i * 7 + j) % 251);
        }
        fixture.audio += audio;
        fixture.wire += audio;
        // An empty text becomes a single zero byte, the form of a block that carries nothing.
        const std::string block = texts[i].empty() ? std::string(1, '\0') : MetaBlock(texts[i]);
        fixture.wire += block;
        // A block too large for the filter's buffer still goes onto the wire but is not expected
        // back: the filter has to remove it without offering it.
        if (!texts[i].empty() && block.size() <= kMetaBufBytes) {
            fixture.kept.push_back(block);
        }
    }
    // Four more bytes of audio after the last block show that the filter returns to audio. They
    // must be fewer than metaInt, or another length byte would be due.
    fixture.wire += "tail";
    fixture.audio += "tail";
    return fixture;
}

// Feeds the wire in runs whose sizes come from next(); returns the audio and each completed block.
std::string FeedInRuns(IcyMetadataFilter& filter, const std::string& wire,
                       const std::function<size_t()>& next, std::vector<std::string>& completed) {
    std::string audio;
    for (size_t at = 0; at < wire.size();) {
        // next() has to return at least 1, or the loop would never advance. The last run is cut to
        // what is left.
        const size_t length = std::min(next(), wire.size() - at);
        std::string run = wire.substr(at, length);
        // The filter works in place: it moves the audio to the front of the run and returns how
        // many bytes it took out. The run is a copy, so the wire can be fed again.
        const size_t removed = filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size());
        audio += run.substr(0, run.size() - removed);
        // Asked once per run, so when several blocks end in the same run only the latest of them
        // is recorded.
        if (filter.BlockCompleted()) {
            completed.emplace_back(reinterpret_cast<const char*>(filter.Block()), filter.BlockLength());
        }
        at += length;
    }
    return audio;
}

TEST(StreamReaderMetadata, RemovesBlocksOverAnySplit) {
    // 13 + 300 + 2 = 315 characters, which need twenty units of 16 bytes.
    const std::string longText = "StreamTitle='" + std::string(300, 'L') + "';";
    const IcyFixture fixture =
        MakeIcyStream(40, {"StreamTitle='One';", "", "StreamTitle='Two';StreamUrl='u';", longText, "",
                           "StreamTitle='Three';"});
    // Four texts are not empty, so 3 confirms that the long one is over the buffer size. Should
    // the buffer grow, this stops the test before it loses its oversized case.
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
        // Round 0 passes the whole wire in one run. Every other round picks a largest size from 1
        // to 120 and then draws each run between 1 and that size. The seed is fixed, so a failing
        // round can be repeated.
        const size_t most = round == 0 ? fixture.wire.size() : 1 + random() % 120;
        const std::string audio = FeedInRuns(
            filter, fixture.wire, [&] { return round == 0 ? most : 1 + random() % most; }, completed);
        ASSERT_EQ(audio, fixture.audio) << "round " << round;
        ASSERT_FALSE(completed.empty());
        // Large runs may hide earlier blocks, so only the last one is sure to be seen. It must
        // also still be in the filter after the tail has passed, as the next check shows.
        EXPECT_EQ(completed.back(), fixture.kept.back());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(filter.Block()), filter.BlockLength()),
                  fixture.kept.back());
    }
}

TEST(StreamReaderMetadata, WithoutIntervalNothingIsRemoved) {
    IcyMetadataFilter filter;
    filter.Reset(0);
    // Looks just like a metadata block, but with an interval of 0 every byte is audio.
    std::string run = std::string(1, '\x02') + "StreamTitle='x';";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 0u);
    EXPECT_FALSE(filter.BlockCompleted());
}

TEST(StreamReaderMetadata, ZeroLengthBlockRemovesOneByte) {
    IcyMetadataFilter filter;
    filter.Reset(4);
    // The zero is added as a character of its own, since a literal containing it would end there.
    std::string run = std::string("abcd") + '\0' + "efgh";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 1u);
    // The audio has moved up over the zero byte. The run itself is still nine bytes long, so only
    // its first eight count.
    EXPECT_EQ(run.substr(0, 8), "abcdefgh");
    EXPECT_FALSE(filter.BlockCompleted());
    // Four more audio bytes have used up the next interval, so 0 means that a length byte is due.
    EXPECT_EQ(filter.MetaLeft(), 0);
}

TEST(StreamReaderMetadata, BlockClaimingMoreThanArrivesIsHeldBack) {
    IcyMetadataFilter filter;
    filter.Reset(4);
    std::string run = std::string("abcd") + '\xFF' + "short";
    EXPECT_EQ(filter.Remove(reinterpret_cast<uint8_t*>(run.data()), run.size()), 6u);
    EXPECT_EQ(run.substr(0, 4), "abcd");
    EXPECT_FALSE(filter.BlockCompleted());
    // Below zero the counter gives the metadata still to come: 255 * 16 = 4080 announced, less the
    // 5 bytes of short, leaves 4075. The 6 bytes removed above are those 5 and the length byte.
    EXPECT_EQ(filter.MetaLeft(), -(255 * 16 - 5));
}

TEST(StreamReaderSettings, UrlsAndPoolSizes) {
    StreamReader reader;
    EXPECT_TRUE(reader.NetworkReady());
    EXPECT_TRUE(reader.SetUrl(u"http://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"HTTP://radio.example/live"));
    EXPECT_TRUE(reader.SetUrl(u"https://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"HTTPS://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u" http://radio.example/live"));
    EXPECT_FALSE(reader.SetUrl(u"http:///live"));
    // 21 characters and 240 more make 261, which is over the length a URL may have.
    EXPECT_FALSE(reader.SetUrl(u"http://radio.example/" + std::u16string(240, u'a')));
    // The empty u literal in front turns the version macro into UTF-16 text when the compiler
    // joins the two.
    EXPECT_EQ(reader.GetUserAgent(), u"Zeplo/" + std::u16string(u"" ZEPLO_TEST_VERSION));

    EXPECT_EQ(reader.TotalBlocks(), 64u);
    EXPECT_EQ(reader.PrebufferBlocks(), 32u);
    EXPECT_FALSE(reader.SetBufferBlocks(1));
    EXPECT_FALSE(reader.SetPrebufferBlocks(100));
    EXPECT_FALSE(reader.SetPrebufferBlocks(1));
    EXPECT_TRUE(reader.SetBufferBlocks(8));
    // Making the pool smaller takes the prebuffer down with it, from 32 to 8, because it may not
    // exceed the number of blocks. That is also why 9 is refused next.
    EXPECT_EQ(reader.PrebufferBlocks(), 8u);
    EXPECT_FALSE(reader.SetPrebufferBlocks(9));
    EXPECT_TRUE(reader.SetPrebufferBlocks(2));

    // Both outputs start with values that differ from the defaults, so the checks show that
    // GetProxy writes them.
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
    // The name is already set by the call above, so this one must change nothing.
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
    // Eight blocks are configured by now, yet the total is 0, because without a stream there is no
    // buffer to report.
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(filled, 0u);
}

} // namespace
} // namespace zeplo
