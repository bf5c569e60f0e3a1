#pragma once
#include <cstdint>
#include <string>

#include "input/StreamUrl.h"

namespace zeplo {

// Where a stream request goes and what it says.
struct StreamRequest {
    std::string Host; // the host connected to: the proxy's when one is used
    uint16_t Port = 80;
    bool Secure = false;    // TLS to ServerName once connected (and through the tunnel)
    std::string ServerName; // the name the certificate must be valid for
    std::string Tunnel;     // an https URL through a proxy: the CONNECT request sent first; else empty
    std::string Text;       // the whole request, ending with the blank line
};

// Builds the request for url, directly or through an HTTP proxy ("host:port", optionally after
// "http://"; port 80 when absent): a proxy is asked for the whole http:// URL, and tunnels an https://
// one. The Host header names the URL's host, with its port when that is not the scheme's own. False when
// the proxy names no host or a port outside 1..65535. A user agent's controls and non-ASCII characters
// become "?", so it cannot add lines to the request.
bool BuildStreamRequest(const StreamUrl& url, bool useProxy, const std::u16string& proxy,
                        const std::u16string& userAgent, StreamRequest& out);

} // namespace zeplo
