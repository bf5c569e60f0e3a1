#pragma once
#include <cstdint>
#include <string>

namespace zeplo {

// Where a stream request goes and what it says.
struct StreamRequest {
    std::string Host; // the host connected to: the proxy's when one is used
    uint16_t Port = 80;
    std::string Text; // the whole request, ending with the blank line
};

// Builds the request for an "http://" url, directly or through an HTTP proxy ("host:port", optionally
// after "http://"; port 80 when absent). False when the url or the proxy names no host or a port outside
// 1..65535. Characters that would let a url or user agent break out of the request line or its header
// (controls, blanks, non-ASCII) are percent-encoded in the target and replaced in the user agent.
bool BuildStreamRequest(const std::u16string& url, bool useProxy, const std::u16string& proxy,
                        const std::u16string& userAgent, StreamRequest& out);

} // namespace zeplo
