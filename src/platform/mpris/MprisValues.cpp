/*
 * Converts values between the player's form and that of the desktop's media controls: paths to and
 * from file URIs, raw bytes to UTF-8, and a timed reading to the current position. The functions
 * keep no state and do not depend on an order of calls. PathFromUri undoes the escapes of
 * FileUriFromPath byte for byte, and rejects a malformed URI rather than guess at its meaning.
 */
#include "platform/mpris/MprisValues.h"

#include "platform/mpris/MprisService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

namespace zeplo {
namespace {

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

// The byte of two hex digits at text, or -1.
int HexByte(std::string_view text) {
    // Both digits must be read: "2F" gives 47, while "4G" stops after one digit and "4" at the end
    // of a URI is too short, so both give -1.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + 2 && text.size() >= 2 ? static_cast<int>(value) : -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string FileUriFromPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            uri += c;
        } else {
            // A space, 0x20, becomes %20: the high half picks '2', the low half '0'. '%' itself is
            // escaped as well, which keeps the result reversible.
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

// Sets path only for File and Stream; with the other verdicts it is empty.
UriVerdict PathFromUri(std::string_view uri, std::string& path) {
    path.clear();
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        std::isalpha(static_cast<unsigned char>(uri[0])) == 0) {
        return UriVerdict::Invalid;
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(uri[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return UriVerdict::Invalid; // "a/b:c" is a relative path, not a scheme
        }
    }
    const bool secure = EqualsNoCase(uri.substr(0, colon), "https");
    const bool stream = secure || EqualsNoCase(uri.substr(0, colon), "http");
    if (!stream && !EqualsNoCase(uri.substr(0, colon), "file")) {
        return UriVerdict::Unsupported;
    }
    std::string_view rest = uri.substr(colon + 1);
    if (rest.substr(0, 2) != "//") {
        return UriVerdict::Invalid;
    }
    rest.remove_prefix(2);
    if (stream) {
        if (rest.empty() || rest[0] == '/' || rest[0] == ':') {
            return UriVerdict::Invalid; // no host to connect to
        }
        path = secure ? "https://" : "http://";
        path += rest;
        return UriVerdict::Stream;
    }
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return UriVerdict::Invalid;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsNoCase(host, "localhost")) {
        return UriVerdict::Invalid; // another machine's file
    }
    rest.remove_prefix(slash);
    // A query or fragment has no meaning for a local file.
    if (rest.find_first_of("?#") != std::string_view::npos) {
        return UriVerdict::Invalid;
    }
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // substr shortens at the end of the text and i + 1 is at most its size, so a '%' in
            // last place gives an empty piece and -1, not an exception.
            const int byte = HexByte(rest.substr(i + 1, 2));
            if (byte < 0) {
                return UriVerdict::Invalid;
            }
            c = static_cast<char>(byte);
            i += 2;
        }
        // Checked after decoding, so that %00 is caught as well as a raw NUL; either would cut the
        // path short in C calls.
        if (c == '\0') {
            return UriVerdict::Invalid;
        }
        decoded += c;
    }
    path = std::move(decoded);
    return UriVerdict::File;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        uint32_t minimum = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            minimum = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            minimum = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            minimum = 0x10000;
            code = lead & 0x07;
        }
        bool valid = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, U+00E9.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        valid = valid && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        // A NUL is replaced too, as D-Bus strings cannot hold one. After a bad byte only that byte
        // is skipped, so the next good character is not lost; E2 82 cut off at the end gives two
        // U+FFFD.
        if (valid && code != 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

int64_t MprisClockUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t MprisPositionNow(const MprisState& state, int64_t nowUs) {
    int64_t position = state.PositionUs;
    // A reading of 5 s taken when the clock showed 10 s stands at 7 s when it shows 12 s. A
    // reading later than nowUs is not run backwards.
    if (state.Playback == MprisPlayback::Playing && nowUs > state.PositionAtUs) {
        position += nowUs - state.PositionAtUs;
    }
    // Without a known length, as for a stream, there is no upper bound.
    if (state.Track.LengthUs > 0) {
        position = std::min(position, state.Track.LengthUs);
    }
    return std::max<int64_t>(position, 0);
}

} // namespace zeplo
