#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// file:// URIs of local paths (native bytes). Bytes outside the unreserved set and "/" are
// percent-encoded, so every name the file system can hold has a URI and comes back unchanged.
std::string FileUriFromPath(std::string_view path);

enum class UriVerdict : uint8_t {
    File,        // a local absolute path
    Stream,      // an http:// or https:// URL with a host, for the engine's stream reader
    Unsupported, // a scheme other than file, http and https
    Invalid,     // no scheme, a relative or remote path, bad percent-encoding, a NUL byte, a URL without host
};
// The path of a file:// URI ("file:///p" or "file://localhost/p"), or the URL of an http:// or https://
// one with its scheme in lower case (the stream reader knows no other spelling); the verdict says what
// the URI is.
UriVerdict PathFromUri(std::string_view uri, std::string& path);

// D-Bus strings must be UTF-8: bytes that are not (a file name's, say) become U+FFFD.
std::string ValidUtf8(std::string_view bytes);

} // namespace zeplo
