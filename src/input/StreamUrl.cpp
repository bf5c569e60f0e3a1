/*
 * Splits stream URLs into scheme, host, port and target, puts them together again, and resolves
 * references against a base URL. Parsing settles the scheme first, since the default port depends
 * on it. Resolving sends absolute references through the same parser and otherwise copies the base
 * and replaces its target alone. Dot segments are removed only when resolving, so a directly
 * parsed URL keeps its target as written.
 */
#include "input/StreamUrl.h"

#include <vector>

namespace zeplo {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendEscaped(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// "host[:port]" or "[v6][:port]", the whole authority.
bool ParseAuthority(std::string_view authority, StreamUrl& out) {
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        // The colons inside the brackets belong to the address: "[::1]:8000" gives Host "::1" and
        // leaves ":8000" for the port.
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        out.Host = std::string(authority.substr(1, close - 1));
        rest = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        out.Host = std::string(authority.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    // DefaultPort reads Secure, so the caller must have set the scheme before this.
    out.Port = out.DefaultPort();
    if (out.Host.empty()) {
        return false;
    }
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != ':') {
        return false;
    }
    rest.remove_prefix(1);
    if (rest.empty()) {
        return true; // "host:" with no number keeps the default port
    }
    uint32_t number = 0;
    for (const char c : rest) {
        // Testing number before it grows keeps it at 655359 at most, so a long run of digits
        // cannot wrap round into a valid port.
        if (c < '0' || c > '9' || number > 65535) {
            return false;
        }
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number == 0 || number > 65535) {
        return false;
    }
    out.Port = static_cast<uint16_t>(number);
    return true;
}

std::string_view WithoutFragment(std::string_view text) {
    return text.substr(0, text.find('#'));
}

// The dot segments of a path removed, as a reference's resolution asks.
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t at = 1; // past the leading "/"
    bool endsInFolder = false;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const std::string_view segment =
            path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        // Remembers whether the last segment was a dot segment: "/a/b/.." leaves only "a" but
        // names a folder, so the result is "/a/" and not "/a".
        endsInFolder = segment == "." || segment == "..";
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../x" becomes "/x".
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (segment != ".") {
            // Empty segments are kept too, which is how "/a/" keeps its closing slash.
            segments.push_back(segment);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    if (out.empty() || endsInFolder) {
        out += '/';
    }
    return out;
}

// The target with its path's dot segments resolved and its query kept.
std::string NormalTarget(std::string_view target) {
    // Dots and slashes after the "?" are data, so "/a/../b?f=../c" becomes "/b?f=../c".
    const size_t query = target.find('?');
    std::string out = RemoveDotSegments(target.substr(0, query));
    if (query != std::string_view::npos) {
        out += target.substr(query);
    }
    return out;
}

} // namespace

std::string StreamUrl::Authority() const {
    // After parsing, only a host that stood in brackets can hold a colon, as any other host ends
    // at its first one.
    std::string out = Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    if (Port != DefaultPort()) {
        out += ':' + std::to_string(Port);
    }
    return out;
}

std::string StreamUrl::Text() const {
    return std::string(Secure ? kHttps : kHttp) + Authority() + Target;
}

bool ParseStreamUrl(std::string_view text, StreamUrl& out) {
    // Clears what an earlier parse left; after a false return out may be filled in part.
    out = StreamUrl{};
    if (text.substr(0, kHttps.size()) == kHttps) {
        out.Secure = true;
        text.remove_prefix(kHttps.size());
    } else if (text.substr(0, kHttp.size()) == kHttp) {
        text.remove_prefix(kHttp.size());
    } else {
        return false;
    }
    text = WithoutFragment(text);
    const size_t end = text.find_first_of("/?");
    if (!ParseAuthority(text.substr(0, end), out)) {
        return false;
    }
    // "host?query" asks for the root with that query.
    out.Target.clear();
    if (end == std::string_view::npos || text[end] != '/') {
        out.Target.push_back('/');
    }
    if (end != std::string_view::npos) {
        out.Target.append(text.substr(end));
    }
    return true;
}

bool ResolveStreamReference(const StreamUrl& base, std::string_view reference, StreamUrl& out) {
    while (!reference.empty() && (reference.front() == ' ' || reference.front() == '\t')) {
        reference.remove_prefix(1);
    }
    while (!reference.empty() && (reference.back() == ' ' || reference.back() == '\t')) {
        reference.remove_suffix(1);
    }
    reference = WithoutFragment(reference);
    // A scheme: letters, digits, "+", "-" or "." after a letter, then ":".
    size_t schemeEnd = 0;
    while (schemeEnd < reference.size() &&
           ((Lower(reference[schemeEnd]) >= 'a' && Lower(reference[schemeEnd]) <= 'z') ||
            (schemeEnd > 0 &&
             ((reference[schemeEnd] >= '0' && reference[schemeEnd] <= '9') || reference[schemeEnd] == '+' ||
              reference[schemeEnd] == '-' || reference[schemeEnd] == '.')))) {
        ++schemeEnd;
    }
    // A colon after a slash does not make a scheme, as the scan stops at the slash, but
    // "host:8000/x" reads as scheme "host" and is refused by the parser.
    if (schemeEnd > 0 && schemeEnd < reference.size() && reference[schemeEnd] == ':') {
        std::string absolute(reference);
        for (size_t i = 0; i < schemeEnd; ++i) {
            absolute[i] = Lower(absolute[i]);
        }
        if (!ParseStreamUrl(absolute, out)) {
            return false;
        }
        out.Target = NormalTarget(out.Target);
        return true;
    }
    if (reference.substr(0, 2) == "//") {
        // The added scheme makes the second call take the absolute branch above, so this recurses
        // only once.
        return ResolveStreamReference(
            base, std::string(base.Secure ? "https:" : "http:") + std::string(reference), out);
    }
    // Scheme, host and port stay the base's; a reference that was empty or only a fragment names
    // the base itself.
    out = base;
    if (reference.empty()) {
        return true;
    }
    if (reference.front() == '/') {
        out.Target = NormalTarget(reference);
    } else if (reference.front() == '?') {
        out.Target = base.Target.substr(0, base.Target.find('?')) + std::string(reference);
    } else {
        // The query goes first because it may hold slashes. With the base target
        // "/live/a.m3u?x=1/2", "b.mp3" gives "/live/b.mp3" and "../b.mp3" gives "/b.mp3".
        const std::string basePath = base.Target.substr(0, base.Target.find('?'));
        out.Target = NormalTarget(basePath.substr(0, basePath.rfind('/') + 1) + std::string(reference));
    }
    return true;
}

std::string EncodeUrlText(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A "%" passes unchanged, so text that is already percent-encoded is not encoded twice.
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = U+1F600, written below as
            // %F0%9F%98%80; ++i skips the half just used.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            AppendEscaped(out, static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            AppendEscaped(out, static_cast<uint8_t>(0xC0 | (c >> 6)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            AppendEscaped(out, static_cast<uint8_t>(0xE0 | (c >> 12)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            AppendEscaped(out, static_cast<uint8_t>(0xF0 | (c >> 18)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            AppendEscaped(out, static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool HasStreamScheme(std::u16string_view text) {
    // substr stops at the end of a shorter text, which then simply compares unequal.
    return text.substr(0, kHttp.size()) == u"http://" || text.substr(0, kHttps.size()) == u"https://";
}

} // namespace zeplo
