#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// An absolute http:// or https:// URL as a request needs it. The texts are ASCII: EncodeUrlText has
// percent-encoded everything else.
struct StreamUrl {
    bool Secure = false; // https
    std::string Host;    // an IPv6 address without its brackets
    uint16_t Port = 80;
    std::string Target = "/"; // path and query; the fragment is never sent

    uint16_t DefaultPort() const { return Secure ? 443 : 80; }
    // "host", "host:port" when the port is not the scheme's own, an IPv6 address in brackets.
    std::string Authority() const;
    std::string Text() const;
};

// Parses "http://" or "https://" (as written, in lower case), a host, an optional port 1..65535 ("host:"
// keeps the scheme's port) and the target. False for any other scheme or a missing host.
bool ParseStreamUrl(std::string_view text, StreamUrl& out);

// The URL that reference names when it was found at base: an absolute URL (its scheme in any case), or
// a reference relative to base ("//host/path", "/path", "path", "?query"), with "." and ".." resolved.
// False when it names another scheme or no host.
bool ResolveStreamReference(const StreamUrl& base, std::string_view reference, StreamUrl& out);

// UTF-16 as the bytes of a URL in a request: printable ASCII as it is, everything else (controls,
// blanks, non-ASCII) percent-encoded UTF-8, so no URL can end a request line early.
std::string EncodeUrlText(std::u16string_view text);

// The URL begins exactly with "http://" or "https://".
bool HasStreamScheme(std::u16string_view text);

} // namespace zeplo
