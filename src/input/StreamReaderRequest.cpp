#include "input/StreamReaderRequest.h"

#include <string_view>

namespace zeplo {
namespace {

constexpr std::string_view kScheme = "http://";

void AppendEscaped(std::string& out, uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// UTF-16 to the bytes of a request: printable ASCII as it is, everything else as percent-encoded UTF-8.
std::string EncodeForRequest(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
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

// A header value: blanks stay, controls and what ASCII cannot say become "?".
std::string HeaderText(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

// "host[:port]" at the start of text, up to the first ":" or "/". Returns the bytes used.
bool ParseHostPort(std::string_view text, std::string& host, uint16_t& port, size_t& used) {
    const size_t hostEnd = text.find_first_of(":/");
    host = std::string(text.substr(0, hostEnd));
    used = host.size();
    port = 80;
    if (host.empty()) {
        return false;
    }
    if (hostEnd == std::string_view::npos || text[hostEnd] != ':') {
        return true;
    }
    size_t i = hostEnd + 1;
    uint32_t number = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6; ++i, ++digits) {
        number = number * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    used = i;
    if (digits == 0) {
        return true; // "host:" with no number keeps the default port
    }
    if (number == 0 || number > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

} // namespace

bool BuildStreamRequest(const std::u16string& url, bool useProxy, const std::u16string& proxy,
                        const std::u16string& userAgent, StreamRequest& out) {
    out = StreamRequest{};
    const std::string target = EncodeForRequest(url);
    if (target.compare(0, kScheme.size(), kScheme) != 0) {
        return false;
    }
    std::string urlHost;
    uint16_t urlPort = 80;
    size_t used = 0;
    if (!ParseHostPort(std::string_view(target).substr(kScheme.size()), urlHost, urlPort, used)) {
        return false;
    }
    std::string path;
    if (useProxy && !proxy.empty()) {
        std::string_view proxyText;
        const std::string encodedProxy = EncodeForRequest(proxy);
        proxyText = encodedProxy;
        if (proxyText.substr(0, kScheme.size()) == kScheme) {
            proxyText.remove_prefix(kScheme.size());
        }
        if (!ParseHostPort(proxyText, out.Host, out.Port, used)) {
            return false;
        }
        path = target; // a proxy is asked for the whole url
    } else {
        out.Host = urlHost;
        out.Port = urlPort;
        const size_t slash = target.find('/', kScheme.size() + urlHost.size());
        path = slash == std::string::npos ? "/" : target.substr(slash);
    }
    out.Text = "GET " + path + " HTTP/1.0\r\nHost: " + out.Host +
               "\r\nAccept: */*\r\nIcy-MetaData:1\r\nUser-Agent: " + HeaderText(userAgent) + "\r\n\r\n";
    return true;
}

} // namespace zeplo
