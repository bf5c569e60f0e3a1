/*
 * Turns a stream URL and the proxy settings into the text to send and the host to send it to.
 * Without a proxy both come from the URL; with one, the connection goes to the proxy, while
 * ServerName and the Host header still name the stream's server.
 */
#include "input/StreamReaderRequest.h"

#include <string_view>

namespace zeplo {
namespace {

// A header value: blanks stay, controls and what ASCII cannot say become "?".
std::string HeaderText(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

} // namespace

bool BuildStreamRequest(const StreamUrl& url, bool useProxy, const std::u16string& proxy,
                        const std::u16string& userAgent, StreamRequest& out) {
    out = StreamRequest{};
    out.Secure = url.Secure;
    out.ServerName = url.Host;
    out.Host = url.Host;
    out.Port = url.Port;
    const std::string agent = HeaderText(userAgent);
    std::string target = url.Target;
    if (useProxy && !proxy.empty()) {
        std::string proxyText = EncodeUrlText(proxy);
        if (proxyText.rfind("http://", 0) != 0) {
            proxyText.insert(0, "http://");
        }
        StreamUrl proxyUrl;
        if (!ParseStreamUrl(proxyText, proxyUrl)) {
            return false;
        }
        out.Host = proxyUrl.Host;
        out.Port = proxyUrl.Port;
        if (url.Secure) {
            StreamUrl withPort = url;
            withPort.Secure = false; // its default port is 80, so 443 is always written
            const std::string authority = withPort.Authority();
            out.Tunnel = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority +
                         "\r\nUser-Agent: " + agent + "\r\n\r\n";
        } else {
            target = url.Text(); // a proxy is asked for the whole url
        }
    }
    // For https through a proxy, target is still url.Target alone: this request travels inside the
    // tunnel, to the server itself.
    out.Text = "GET " + target + " HTTP/1.0\r\nHost: " + url.Authority() +
               "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: " + agent + "\r\n\r\n";
    return true;
}

} // namespace zeplo
