#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeplo {

// The response headers of a stream server may not exceed this many bytes, "\r\n\r\n" included.
inline constexpr size_t kStreamHeaderLimit = 2047;
// Header values are read up to this many bytes; a longer Location is refused rather than followed cut.
inline constexpr size_t kStreamHeaderValueLimit = 256;

enum class ResponseParse {
    NeedMore, // the headers have not ended yet
    Complete, // parsed; the audio starts at HeaderBytes
    Failed,   // not a status we accept, or headers that do not end within the limit
};

// What the response headers of a stream server said. Texts are the raw header bytes.
struct StreamResponse {
    int32_t Status = 0;
    size_t HeaderBytes = 0;
    std::string Location; // 302 only; empty when absent or too long
    std::string Name;
    std::string Genre;
    std::string Url;
    bool IsIcy = false;  // any icy- or ice- header
    int32_t MetaInt = 0; // 0 = no metadata
};

// Parses what has been received so far. The status is checked as soon as the status line is complete
// (200 or 302 with any protocol word, so "ICY 200 OK" passes); header names compare without regard to
// case, and an ice- value wins over its icy- twin.
ResponseParse ParseStreamResponse(std::string_view received, StreamResponse& out);

} // namespace zeplo
