/*
 * Reads the status line and headers from the start of what a stream server has sent. The caller
 * passes the whole text received so far; NeedMore asks for a call with more of it, Failed means
 * that more would not help. ParseStreamResponse can refuse on the status line alone, but fills in
 * the headers only once the blank line has arrived, so out is whole only after Complete, with
 * HeaderBytes marking where the audio begins. Header names are compared without regard to case.
 */
#include "input/StreamReaderResponse.h"

#include <algorithm>
#include <limits>

namespace zeplo {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadersEnd = "\r\n\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasIcyPrefix(std::string_view name) {
    // The length test refuses a bare "icy-" and lets IcyPair::Take cut off the first 4 characters.
    return name.size() > 4 && (SameName(name.substr(0, 4), "icy-") || SameName(name.substr(0, 4), "ice-"));
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The status of "<protocol> <number> <reason>"; -1 when the line has no number in that place.
int32_t ParseStatus(std::string_view line, std::string& reason) {
    line = SkipBlanks(line);
    while (!line.empty() && !IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    line = SkipBlanks(line);
    int32_t status = 0;
    size_t digits = 0;
    // Four digits at most, so a longer number can neither overflow nor pass for its first three:
    // 20000 gives 2000, not 200.
    for (; digits < line.size() && digits < 4 && IsDigit(line[digits]); ++digits) {
        status = status * 10 + (line[digits] - '0');
    }
    // Only printable ASCII of the reason is kept: it ends up in messages to the user.
    for (const char c : SkipBlanks(line.substr(digits)).substr(0, 64)) {
        reason += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return digits == 0 ? -1 : status;
}

std::string LowerType(std::string_view value) {
    std::string type(value.substr(0, value.find(';')));
    while (!type.empty() && IsBlank(type.back())) {
        type.pop_back();
    }
    for (char& c : type) {
        c = Lower(c);
    }
    return type.substr(0, kStreamHeaderValueLimit);
}

// A positive decimal count; 0 for anything else, so a negative or absurd interval means no metadata.
int32_t ParseMetaInt(std::string_view value) {
    int64_t number = 0;
    size_t i = 0;
    for (; i < value.size() && IsDigit(value[i]); ++i) {
        number = number * 10 + (value[i] - '0');
        // Checked after each digit, so number cannot overflow: 2147483648 already gives 0. Text
        // behind the digits is ignored, and "-1" gives 0 for want of a leading digit.
        if (number > std::numeric_limits<int32_t>::max()) {
            return 0;
        }
    }
    return i == 0 ? 0 : static_cast<int32_t>(number);
}

std::string Clipped(std::string_view value) {
    return std::string(value.substr(0, kStreamHeaderValueLimit));
}

// One station text sent under two prefixes: the ice- value wins in either order, even when empty,
// and a repeated header replaces the earlier one.
struct IcyPair {
    std::string icy;
    std::string ice;
    bool seenIce = false;
    std::string Value() const { return seenIce ? ice : icy; }
    void Take(std::string_view name, std::string_view suffix, std::string_view value) {
        if (SameName(name.substr(4), suffix)) {
            if (SameName(name.substr(0, 4), "ice-")) {
                ice = Clipped(value);
                seenIce = true;
            } else {
                icy = Clipped(value);
            }
        }
    }
};

} // namespace

ResponseParse ParseStreamResponse(std::string_view received, StreamResponse& out) {
    received = received.substr(0, kStreamHeaderLimit);
    const size_t statusEnd = received.find(kLineEnd);
    if (statusEnd == std::string_view::npos) {
        // At the size limit waiting for more is pointless, as anything beyond it is cut off above.
        return received.size() >= kStreamHeaderLimit ? ResponseParse::Failed : ResponseParse::NeedMore;
    }
    out = StreamResponse{};
    out.Status = ParseStatus(received.substr(0, statusEnd), out.Reason);
    // Status and Reason stay in out for the caller; 404, or 304, which is no redirect here, fails
    // before the headers are complete.
    if (out.Status != 200 && !IsRedirectStatus(out.Status)) {
        return ResponseParse::Failed;
    }
    const size_t end = received.find(kHeadersEnd);
    if (end == std::string_view::npos) {
        return received.size() >= kStreamHeaderLimit ? ResponseParse::Failed : ResponseParse::NeedMore;
    }
    out.HeaderBytes = end + kHeadersEnd.size();

    IcyPair name, genre, url;
    // The length reaches past the last header's line end: with statusEnd 15 and end 40 it covers
    // 17 to 41. Without headers both are equal and rest is empty.
    std::string_view rest = received.substr(statusEnd + kLineEnd.size(), end - statusEnd);
    while (!rest.empty()) {
        const size_t lineEnd = rest.find(kLineEnd);
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + kLineEnd.size());
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view field = line.substr(0, colon);
        const std::string_view value = SkipBlanks(line.substr(colon + 1));
        if (SameName(field, "location")) {
            // Emptied rather than clipped, because a shortened URL would lead elsewhere.
            out.Location = value.size() > kStreamHeaderValueLimit ? std::string() : std::string(value);
        } else if (SameName(field, "content-type")) {
            out.ContentType = LowerType(value);
        } else if (HasIcyPrefix(field)) {
            out.IsIcy = true;
            name.Take(field, "name", value);
            genre.Take(field, "genre", value);
            url.Take(field, "url", value);
            // Only the icy- spelling counts for the interval and the rate; ice-metaint merely sets
            // IsIcy.
            if (SameName(field, "icy-metaint")) {
                out.MetaInt = ParseMetaInt(value);
            } else if (SameName(field, "icy-br")) {
                // "128", or "128,128" from some servers: the first number is the rate.
                out.BitRate = ParseMetaInt(value.substr(0, value.find(',')));
            }
        }
    }
    out.Name = name.Value();
    out.Genre = genre.Value();
    out.Url = url.Value();
    return ResponseParse::Complete;
}

bool IsRedirectStatus(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace zeplo
