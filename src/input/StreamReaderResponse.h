#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// The response headers of a stream server may not exceed this many bytes, "\r\n\r\n" included: room
// for what the web servers in front of https stations add (cookies, security policies).
inline constexpr size_t kStreamHeaderLimit = 8191;
// Header values are read up to this many bytes; a longer Location is refused rather than followed cut.
inline constexpr size_t kStreamHeaderValueLimit = 256;

enum class ResponseParse {
    NeedMore, // the headers have not ended yet
    Complete, // parsed; the audio starts at HeaderBytes
    Failed,   // not a status we accept (Status and Reason say which), or headers that do not end within
              // the limit (Status 0)
};

// What the response headers of a stream server said. Texts are the raw header bytes.
struct StreamResponse {
    int32_t Status = 0;
    std::string Reason; // the status line's words after the number
    size_t HeaderBytes = 0;
    std::string Location;    // a redirect's target; empty when absent or too long
    std::string ContentType; // in lower case, without its parameters
    int32_t BitRate = 0;     // icy-br, kbit/s; 0 when not sent
    std::string Name;
    std::string Genre;
    std::string Url;
    bool IsIcy = false;  // any icy- or ice- header
    int32_t MetaInt = 0; // 0 = no metadata
};

// Parses what has been received so far. The status is checked as soon as the status line is complete
// (200 or a redirect with any protocol word, so "ICY 200 OK" passes); header names compare without
// regard to case, and an ice- value wins over its icy- twin.
ResponseParse ParseStreamResponse(std::string_view received, StreamResponse& out);

// 301, 302, 303, 307 and 308: the answer is elsewhere, at Location.
bool IsRedirectStatus(int32_t status);

} // namespace zeplo
