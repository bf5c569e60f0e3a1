#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "input/StreamReaderResponse.h"
#include "input/StreamUrl.h"
#include "platform/net/TcpSocket.h"

namespace zeplo {

struct StreamRequest;

// How a stream connection is made: the proxy and the user agent of the reader's settings.
struct StreamConnectSettings {
    bool UseProxy = false;
    std::u16string Proxy;
    std::u16string UserAgent;
};

// Where a connection ended up: the server that answered with audio, its response, and the audio that
// came with the headers.
struct StreamConnection {
    StreamUrl Url;
    StreamResponse Response;
    std::string Audio;
};

// Connects to a station as users give it: follows redirects (301, 302, 303, 307, 308; a relative
// Location resolved; 20 in a row at most), and a play list (.pls, .m3u) to its first entry that
// answers, and speaks TLS to https:// servers, whose certificate must be valid for their name. Every
// wait is a 200 ms step that looks at stop. On success the socket stays connected to the server whose
// answer is in out; on failure it is closed and FailureText says why, in words for the user.
class StreamConnector {
public:
    StreamConnector(TcpSocket& socket, const std::atomic<bool>& stop, StreamConnectSettings settings)
        : socket_(socket), stop_(stop), settings_(std::move(settings)) {}

    bool Connect(const StreamUrl& url, StreamConnection& out);
    const std::string& FailureText() const { return failure_; }

    // The bounds of one attempt: the server gets 15 s to accept, 5 s for each piece of its answer and
    // 10 s for the whole of its headers (or the whole play list), and 10 s for the TLS handshake.
    static constexpr uint32_t kWaitStepMs = 200;
    static constexpr uint32_t kConnectLimitMs = 15000;
    static constexpr uint32_t kSilenceLimitMs = 5000;
    static constexpr uint32_t kHeadersLimitMs = 10000;
    static constexpr uint32_t kHandshakeLimitMs = 10000;
    // Each redirect is a whole new connection; a server that redirects to itself must not spin forever.
    static constexpr int32_t kRedirectLimit = 20;
    // A list within a list is followed; deeper nesting is a loop or a mistake.
    static constexpr int32_t kPlaylistDepth = 3;
    // Entries of one list tried at most: each dead one may cost its whole connection time.
    static constexpr size_t kEntriesTried = 10;

private:
    enum class Outcome { Audio, Redirect, Playlist, Failed };
    bool ConnectEntry(const StreamUrl& url, int32_t depth, StreamConnection& out);
    Outcome Attempt(const StreamUrl& url, StreamConnection& out, std::string& next);
    bool Open(const StreamUrl& url, const StreamRequest& request);
    bool ReadHead(StreamResponse& response, std::string& received);
    bool ReadBody(std::string& body);
    bool Fail(std::string text);

    TcpSocket& socket_;
    const std::atomic<bool>& stop_;
    const StreamConnectSettings settings_;
    std::string failure_;
};

// Waits in 200 ms steps until the socket has bytes to read; false when it broke, after limitMs, or once
// stop is set.
bool WaitReadableUnlessStopped(TcpSocket& socket, const std::atomic<bool>& stop, uint32_t limitMs);

// True once the text is an http:// or https:// URL (exactly so written) that names a host.
bool ParseUserStreamUrl(const std::u16string& text, StreamUrl& out);

} // namespace zeplo
