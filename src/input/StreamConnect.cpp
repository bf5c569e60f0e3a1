/*
 * Runs an attempt in a fixed order: build the request, connect (with a proxy tunnel and TLS when
 * the request asks for them), send, read the headers, then sort the answer into audio, redirect,
 * play list or failure. ConnectEntry loops over redirects and calls itself for the entries of a
 * play list, so one socket and one failure text serve all attempts in turn. The helpers report
 * failure through Fail, and callers may then put the name of the server or list in front of its
 * text. The stop flag is looked at between attempts and in the wait loops.
 */
#include "input/StreamConnect.h"

#include <algorithm>
#include <array>
#include <vector>

#include "input/StreamPlaylist.h"
#include "input/StreamReaderRequest.h"
#include "platform/thread/Tick.h"

namespace zeplo {
namespace {

// A host with a colon is an IPv6 address and gets brackets, so that its own colons are not
// mistaken for the one before the port: "::1" and 8000 give "[::1]:8000".
std::string Endpoint(const std::string& host, uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Keeps failure texts short and on one line: a control or non-ASCII byte becomes '?', and what
// follows the first 300 bytes is dropped.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 300)) {
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

} // namespace

// Closing here means that the next play list entry starts from a closed socket, whichever step
// failed. The result is false so that a caller can record the reason and leave in one statement.
bool StreamConnector::Fail(std::string text) {
    socket_.Close();
    failure_ = std::move(text);
    return false;
}

bool StreamConnector::Connect(const StreamUrl& url, StreamConnection& out) {
    failure_.clear();
    return ConnectEntry(url, 0, out);
}

bool StreamConnector::ConnectEntry(const StreamUrl& start, int32_t depth, StreamConnection& out) {
    StreamUrl url = start;
    // redirects counts those already followed: 20 are, and the 21st redirect answer fails. The
    // count is local, so a play list entry starts again from 0.
    for (int32_t redirects = 0; !stop_.load(); ++redirects) {
        std::string next;
        switch (Attempt(url, out, next)) {
        case Outcome::Audio:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::Redirect: {
            if (redirects == kRedirectLimit) {
                return Fail("more than " + std::to_string(kRedirectLimit) + " redirects from " +
                            start.Text());
            }
            StreamUrl target;
            // A relative Location belongs to the server that sent it, so it is resolved against
            // the URL of this hop, not against start.
            if (!ResolveStreamReference(url, next, target)) {
                return Fail(url.Text() + " redirects to " + Printable(next) +
                            ", which is no http:// or https:// URL");
            }
            url = target;
            continue;
        }
        case Outcome::Playlist: {
            // The user's URL has depth 0. With a limit of 3, lists at depths 0 and 1 are opened,
            // and one met at depth 2 is refused.
            if (depth + 1 >= kPlaylistDepth) {
                return Fail("the play list " + url.Text() + " names play lists within play lists");
            }
            const std::vector<std::string> entries = PlaylistEntries(next);
            std::string last;
            size_t tried = 0;
            for (const std::string& entry : entries) {
                StreamUrl target;
                if (stop_.load() || tried == kEntriesTried) {
                    break;
                }
                // A list from a server may name only what a server can give: files of this machine
                // are not its to name.
                if (!ResolveStreamReference(url, entry, target)) {
                    // An entry that does not resolve costs no connection, so it is not counted in
                    // tried.
                    continue;
                }
                ++tried;
                if (ConnectEntry(target, depth + 1, out)) {
                    return true;
                }
                last = failure_;
            }
            if (tried == 0) {
                return Fail("the play list " + url.Text() + " names no station");
            }
            return Fail("no station of the play list " + url.Text() + " answers (" + last + ")");
        }
        }
    }
    return Fail("stopped");
}

// Makes one connection to one URL. For Redirect, next is the Location as sent; for Playlist it is
// the whole text of the list. Only Audio fills out and leaves the socket open; the other outcomes
// leave it closed.
StreamConnector::Outcome StreamConnector::Attempt(const StreamUrl& url, StreamConnection& out,
                                                  std::string& next) {
    StreamRequest request;
    if (!BuildStreamRequest(url, settings_.UseProxy, settings_.Proxy, settings_.UserAgent, request)) {
        Fail("the proxy " + Printable(EncodeUrlText(settings_.Proxy)) + " is not host:port");
        return Outcome::Failed;
    }
    if (!Open(url, request)) {
        return Outcome::Failed;
    }
    if (!socket_.SendAll(request.Text.data(), request.Text.size(), kSilenceLimitMs)) {
        Fail("the request could not be sent to " + url.Authority());
        return Outcome::Failed;
    }
    StreamResponse response;
    std::string received;
    if (!ReadHead(response, received)) {
        failure_ = url.Authority() + " " + failure_;
        return Outcome::Failed;
    }
    if (IsRedirectStatus(response.Status)) {
        socket_.Close();
        if (response.Location.empty()) {
            Fail(url.Text() + " answered " + std::to_string(response.Status) +
                 " without a Location to follow");
            return Outcome::Failed;
        }
        next = response.Location;
        return Outcome::Redirect;
    }
    // The read that completed the headers may have brought the first bytes of the body, which the
    // socket will not give again. They serve the sniffing here and then become the start of the
    // list or of the audio. With none yet, the sniffing has only the type and the path to go by.
    std::string body = received.substr(response.HeaderBytes);
    PlaylistKind kind = SniffPlaylist(response.ContentType, url.Target, body);
    // A list already known as HLS is refused without reading the rest of it.
    if (kind != PlaylistKind::None && kind != PlaylistKind::Hls) {
        if (!ReadBody(body)) {
            failure_ = "the play list " + url.Text() + " " + failure_;
            return Outcome::Failed;
        }
        socket_.Close();
        // The type or the name said list; the whole text may still say HLS.
        kind = PlaylistKindOf(body) == PlaylistKind::Hls ? PlaylistKind::Hls : kind;
    }
    if (kind == PlaylistKind::Hls) {
        Fail(url.Text() + " is an HLS list of segments, which Zeplo does not play");
        return Outcome::Failed;
    }
    if (kind != PlaylistKind::None) {
        next = std::move(body);
        return Outcome::Playlist;
    }
    // Tested after the play lists, so that a list served as text/html is still followed.
    if (response.ContentType == "text/html") {
        Fail(url.Text() + " is a web page, not a stream");
        return Outcome::Failed;
    }
    out.Url = url;
    out.Response = std::move(response);
    out.Audio = std::move(body);
    return Outcome::Audio;
}

// The order matters: first the TCP connection to request.Host, then the tunnel request in plain
// text, then TLS through the tunnel with the server itself. With a tunnel, endpoint is the proxy's
// address, hence the wording of the messages.
bool StreamConnector::Open(const StreamUrl& url, const StreamRequest& request) {
    const std::string endpoint = Endpoint(request.Host, request.Port);
    if (!socket_.StartConnect(request.Host, request.Port)) {
        return Fail("the host " + Printable(request.Host) + " is unknown");
    }
    const uint32_t start = TickCount();
    for (;;) {
        if (stop_.load()) {
            return Fail("stopped");
        }
        if (TickCount() - start > kConnectLimitMs) {
            return Fail(endpoint + " did not accept the connection within 15 s");
        }
        const SocketWait wait = socket_.WaitConnected(kWaitStepMs);
        if (wait == SocketWait::Ready) {
            break;
        }
        if (wait == SocketWait::Failed) {
            return Fail("cannot connect to " + endpoint);
        }
    }
    if (!request.Tunnel.empty()) {
        StreamResponse response;
        std::string received;
        if (!socket_.SendAll(request.Tunnel.data(), request.Tunnel.size(), kSilenceLimitMs)) {
            return Fail("the proxy " + endpoint + " took no request");
        }
        // The proxy has to answer 200 before TLS bytes may follow. The text set by ReadHead is
        // replaced by one that names both the proxy and the server.
        if (!ReadHead(response, received) || response.Status != 200) {
            return Fail("the proxy " + endpoint + " opened no tunnel to " + url.Authority());
        }
    }
    if (!request.Secure) {
        return true;
    }
    if (!socket_.StartTls(request.ServerName)) {
        return Fail(socket_.TlsError());
    }
    // The handshake has its own clock; time spent on connecting and on the tunnel does not count
    // against it.
    const uint32_t handshake = TickCount();
    for (;;) {
        if (stop_.load()) {
            return Fail("stopped");
        }
        if (TickCount() - handshake > kHandshakeLimitMs) {
            return Fail("the TLS handshake with " + url.Authority() + " did not end within 10 s");
        }
        const SocketWait wait = socket_.ContinueTls(kWaitStepMs);
        if (wait == SocketWait::Ready) {
            return true;
        }
        if (wait == SocketWait::Failed) {
            return Fail(socket_.TlsError());
        }
    }
}

// The limit is tested after a step, so even a limit of 0 waits once, and a wait may run over by
// about one step. False does not tell a stop from a timeout; ReadHead and ReadBody look at stop
// again for that.
bool WaitReadableUnlessStopped(TcpSocket& socket, const std::atomic<bool>& stop, uint32_t limitMs) {
    const uint32_t start = TickCount();
    while (!stop.load()) {
        const SocketWait wait = socket.WaitReadable(StreamConnector::kWaitStepMs);
        if (wait == SocketWait::Ready) {
            return true;
        }
        if (wait == SocketWait::Failed || TickCount() - start >= limitMs) {
            return false;
        }
    }
    return false;
}

// Parses everything received so far after each piece, so a header may be split between two reads.
// On success received may also hold bytes from behind the headers, which Attempt cuts off by
// HeaderBytes.
bool StreamConnector::ReadHead(StreamResponse& response, std::string& received) {
    std::array<char, 2048> piece{};
    const uint32_t asked = TickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // gives 0x200, 512 ms.
        const uint32_t spent = TickCount() - asked;
        // A wait gets 5 s or what is left of the 10 s, whichever is less: after 8 s, 2 s. A server
        // that sends a byte now and then still runs out of time. Testing spent first keeps the
        // subtraction from wrapping below 0.
        if (spent >= kHeadersLimitMs ||
            !WaitReadableUnlessStopped(socket_, stop_, std::min(kSilenceLimitMs, kHeadersLimitMs - spent))) {
            return Fail(stop_.load() ? "stopped" : "sent no answer in time");
        }
        // Asks for no more than the room left under kStreamHeaderLimit, so received cannot outgrow
        // it.
        const int64_t got =
            socket_.Receive(piece.data(), std::min(piece.size(), kStreamHeaderLimit - received.size()));
        // Not an error: there is nothing to take yet, and the loop waits again on the same clock.
        if (got == -2) {
            continue;
        }
        if (got <= 0) {
            return Fail(got == 0 ? "closed the connection without an answer" : "broke the connection off");
        }
        received.append(piece.data(), static_cast<size_t>(got));
        switch (ParseStreamResponse(received, response)) {
        case ResponseParse::Complete:
            return true;
        case ResponseParse::Failed:
            // With a status that would have been accepted, or none read yet, the failure is put
            // down to the length of the headers. Another positive status is the server's refusal
            // and is shown with its reason, as in "answered 404 Not Found".
            if (response.Status == 200 || IsRedirectStatus(response.Status) || response.Status == 0) {
                return Fail("sent headers longer than 8 KB");
            }
            if (response.Status > 0) {
                return Fail("answered " + std::to_string(response.Status) +
                            (response.Reason.empty() ? "" : " " + response.Reason));
            }
            return Fail("answered with no HTTP status");
        case ResponseParse::NeedMore:
            break;
        }
    }
}

// The server ends a list by closing the connection, so a result of 0 is success here, though a
// failure in ReadHead. body comes in with the bytes that arrived behind the headers, and they
// count towards the limit. A list of exactly 65536 bytes passes once the close is seen; one byte
// more fails.
bool StreamConnector::ReadBody(std::string& body) {
    std::array<char, 2048> piece{};
    const uint32_t asked = TickCount();
    while (body.size() <= kPlaylistByteLimit) {
        const uint32_t spent = TickCount() - asked;
        if (spent >= kHeadersLimitMs ||
            !WaitReadableUnlessStopped(socket_, stop_, std::min(kSilenceLimitMs, kHeadersLimitMs - spent))) {
            return Fail(stop_.load() ? "stopped" : "did not arrive in time");
        }
        const int64_t got = socket_.Receive(piece.data(), piece.size());
        if (got == -2) {
            continue;
        }
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            return Fail("broke off");
        }
        body.append(piece.data(), static_cast<size_t>(got));
    }
    return Fail("is larger than 64 KB");
}

// Text without a stream scheme is turned down before it is encoded, and out then stays as it was.
bool ParseUserStreamUrl(const std::u16string& text, StreamUrl& out) {
    return HasStreamScheme(text) && ParseStreamUrl(EncodeUrlText(text), out);
}

} // namespace zeplo
