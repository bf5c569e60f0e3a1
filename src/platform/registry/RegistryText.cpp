/*
 * Turns the text of a store file into keys and values and back. ParseRegistryText goes line by
 * line: a [path] line selects the key, and the value lines after it go to ParseValueLine, which
 * picks a decoder by the prefix sz:, dword: or hex. FormatRegistryText writes the same forms
 * through FormatValue, choosing the readable ones only when they reproduce the value's bytes
 * exactly. Quote and Unquote are a pair: an escape added to one has to be added to the other.
 */
#include "platform/registry/RegistryText.h"

#include <cstdint>

#include "platform/files/Path.h"

namespace zeplo {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes both cases, although the writer uses only lower case; -1 marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Judges a unit by its neighbour: a high surrogate needs a low one after it, a low one needs a
// high one before it. In D800 D800 DC00 only the first is lone.
bool IsLoneSurrogate(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
        return i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        return i == 0 || text[i - 1] < 0xD800 || text[i - 1] > 0xDBFF;
    }
    return false;
}

// Strict UTF-8: the lossless path decoding turns invalid bytes into U+DC80..U+DCFF, which valid
// UTF-8 can never produce.
bool DecodeStrict(std::string_view text, std::u16string* wide) {
    *wide = WidePath(text);
    for (size_t i = 0; i < wide->size(); ++i) {
        if (IsLoneSurrogate(*wide, i)) {
            return false;
        }
    }
    return true;
}

std::string Quote(std::u16string_view text) {
    std::u16string escaped;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'"':
            escaped += u"\\\"";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        case u'\t':
            escaped += u"\\t";
            break;
        // Takes no digits after it, so a zero followed by the character 1 is written \01 and reads
        // back as those two characters.
        case 0:
            escaped += u"\\0";
            break;
        default:
            // A lone surrogate has no valid UTF-8 form and DecodeStrict would refuse it on
            // reading, so it is spelled out as an escape.
            if (c < 0x20 || c == 0x7F || IsLoneSurrogate(text, i)) {
                escaped += u"\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    escaped += static_cast<char16_t>(kHexDigits[(c >> shift) & 0xF]);
                }
            } else {
                escaped += c;
            }
        }
    }
    std::string quoted(1, '"');
    quoted.append(NativePath(escaped));
    quoted.push_back('"');
    return quoted;
}

// Reads a quoted string at the start of line; the rest of the line is left in line.
bool Unquote(std::string_view& line, std::u16string* text) {
    // On failure line is unchanged, but text may hold the part decoded so far. The whole rest of
    // the line is decoded, so invalid UTF-8 after the closing quote also fails.
    if (line.empty() || line.front() != '"') {
        return false;
    }
    std::u16string decoded;
    if (!DecodeStrict(line.substr(1), &decoded)) {
        return false;
    }
    text->clear();
    // Counts UTF-16 units, not bytes. For "é"= it stops at 1, but é takes two bytes, so 1 + 2 + 1
    // = 4 bytes are removed from line at the end.
    size_t i = 0;
    for (; i < decoded.size() && decoded[i] != u'"'; ++i) {
        char16_t c = decoded[i];
        // Control characters must come as escapes; a raw tab inside the quotes is refused.
        if (c < 0x20) {
            return false;
        }
        if (c == u'\\') {
            // Stepping onto the escaped character here keeps the loop condition from taking \" for
            // the closing quote. A backslash at the very end has nothing to escape and fails.
            if (++i >= decoded.size()) {
                return false;
            }
            switch (decoded[i]) {
            case u'\\':
                c = u'\\';
                break;
            case u'"':
                c = u'"';
                break;
            case u'n':
                c = u'\n';
                break;
            case u'r':
                c = u'\r';
                break;
            case u't':
                c = u'\t';
                break;
            case u'0':
                c = 0;
                break;
            case u'u': {
                // i is at the u, so the last digit is at i + 4 and must still lie inside the text.
                // The loop ends on that digit and the outer ++i moves past it.
                if (i + 4 >= decoded.size()) {
                    return false;
                }
                uint32_t value = 0;
                for (int k = 0; k < 4; ++k) {
                    const char16_t digit = decoded[++i];
                    // Tested before narrowing, as U+0130 cut to one byte would be 0x30 and pass
                    // for the digit 0.
                    const int v = digit < 0x80 ? HexValue(static_cast<char>(digit)) : -1;
                    if (v < 0) {
                        return false;
                    }
                    value = value * 16 + static_cast<uint32_t>(v);
                }
                c = static_cast<char16_t>(value);
                break;
            }
            default:
                return false;
            }
        }
        *text += c;
    }
    // The text ran out before a closing quote.
    if (i >= decoded.size()) {
        return false;
    }
    // Back to bytes for the rest of the line: the closing quote is ASCII, so its byte offset is found
    // by re-encoding what came before it.
    line.remove_prefix(1 + NativePath(std::u16string_view(decoded).substr(0, i)).size() + 1);
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // "\r" is removed at the end only, which lets files with CRLF line ends parse.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Callers allow at most 8 digits, so the shifts below cannot push bits out of the 32-bit result.
// On failure *value may hold a partial number.
bool ParseHexNumber(std::string_view digits, size_t maxDigits, uint32_t* value) {
    if (digits.empty() || digits.size() > maxDigits) {
        return false;
    }
    *value = 0;
    for (char c : digits) {
        const int v = HexValue(c);
        if (v < 0) {
            return false;
        }
        *value = (*value << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

bool ParseDword(std::string_view spec, RegistryValueData* value) {
    // Without a length prefix the value has four bytes: "1f" gives 1F 00 00 00.
    uint32_t length = 4;
    const size_t colon = spec.find(':');
    if (colon != std::string_view::npos) {
        // The length is a single digit from 1 to 4, so the colon can only be at index 1.
        if (colon != 1 || spec[0] < '1' || spec[0] > '4') {
            return false;
        }
        length = static_cast<uint32_t>(spec[0] - '0');
        spec.remove_prefix(2);
    }
    uint32_t number = 0;
    // Two digits a byte at most, so a number too big for its length is refused and not cut:
    // "1:100" fails.
    if (!ParseHexNumber(spec, length * 2, &number)) {
        return false;
    }
    value->Type = RegistryType::Dword;
    value->Data.resize(length);
    // Stored low byte first: "2:01ff" is 0x01FF and gives FF 01.
    for (uint32_t i = 0; i < length; ++i) {
        value->Data[i] = static_cast<uint8_t>(number >> (8 * i));
    }
    return true;
}

bool ParseHexBytes(std::string_view spec, RegistryValueData* value) {
    // hex(<type>):aa,bb,...
    const size_t close = spec.find("):");
    // The bracket is at index 0, so a close of 2 to 11 means 1 to 10 type digits, enough for any
    // 32-bit number.
    if (!spec.starts_with("(") || close == std::string_view::npos || close < 2 || close > 11) {
        return false;
    }
    uint64_t type = 0;
    for (char c : spec.substr(1, close - 1)) {
        if (c < '0' || c > '9') {
            return false;
        }
        type = type * 10 + static_cast<uint64_t>(c - '0');
    }
    // Ten digits can reach 9999999999, which fits the uint64_t but not the 32-bit type.
    if (type > UINT32_MAX) {
        return false;
    }
    value->Type = static_cast<RegistryType>(type);
    value->Data.clear();
    spec.remove_prefix(close + 2);
    // Nothing after the colon means a value with no bytes. "aa,,bb" fails on its empty part, while
    // a comma after the last byte is accepted.
    while (!spec.empty()) {
        const size_t comma = spec.find(',');
        uint32_t byte = 0;
        if (!ParseHexNumber(Trim(spec.substr(0, comma)), 2, &byte)) {
            return false;
        }
        value->Data.push_back(static_cast<uint8_t>(byte));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    }
    return true;
}

// Spaces are allowed around the "=" but not after the prefix: "dword: 5" fails because a space is
// no hex digit.
bool ParseValueLine(std::string_view line, RegistryValueData* value) {
    if (!Unquote(line, &value->Name)) {
        return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') {
        return false;
    }
    line = Trim(line.substr(1));
    if (line.starts_with("sz:")) {
        line.remove_prefix(3);
        std::u16string text;
        // Anything but blanks after the closing quote makes the line invalid instead of being
        // dropped silently.
        if (!Unquote(line, &text) || !Trim(line).empty()) {
            return false;
        }
        value->Type = RegistryType::Sz;
        value->Data.clear();
        for (char16_t c : text) {
            value->Data.push_back(static_cast<uint8_t>(c & 0xFF));
            value->Data.push_back(static_cast<uint8_t>(c >> 8));
        }
        // The file leaves out the terminator, so it is added here: "A" becomes 41 00 00 00. SzText
        // takes it off again when writing.
        value->Data.insert(value->Data.end(), {0, 0});
        return true;
    }
    if (line.starts_with("dword:")) {
        return ParseDword(line.substr(6), value);
    }
    if (line.starts_with("hex")) {
        return ParseHexBytes(line.substr(3), value);
    }
    return false;
}

// The text of a REG_SZ whose data is exactly its characters and one terminator, else false.
bool SzText(const RegistryValueData& value, std::u16string* text) {
    const std::vector<uint8_t>& data = value.Data;
    // Data of odd length or without a final zero unit would come back changed from the sz: form,
    // so FormatValue writes it as hex bytes instead.
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0) {
        return false;
    }
    text->clear();
    // Stops before the terminator. Zero units further in are kept, and Quote writes them as \0.
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        *text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    return true;
}

std::string FormatValue(const RegistryValueData& value) {
    std::string line = Quote(value.Name);
    line.push_back('=');
    std::u16string text;
    if (value.Type == RegistryType::Sz && SzText(value, &text)) {
        line.append("sz:");
        line.append(Quote(text));
        return line;
    }
    const size_t length = value.Data.size();
    // Other lengths, zero included, do not fit the one-digit length from 1 to 4 and fall through
    // to the hex form.
    if (value.Type == RegistryType::Dword && length >= 1 && length <= 4) {
        line += "dword:";
        line += static_cast<char>('0' + length);
        line += ':';
        // From the last byte to the first, so the number reads naturally: FF 01 becomes
        // "dword:2:01ff", which ParseDword turns back into the same two bytes.
        for (size_t i = length; i-- > 0;) {
            line += kHexDigits[value.Data[i] >> 4];
            line += kHexDigits[value.Data[i] & 0xF];
        }
        return line;
    }
    line.append("hex(");
    // The type goes out as a number, so types without a form of their own survive the round trip.
    line.append(std::to_string(static_cast<uint32_t>(value.Type)));
    line.append("):");
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) {
            line += ',';
        }
        line += kHexDigits[value.Data[i] >> 4];
        line += kHexDigits[value.Data[i] & 0xF];
    }
    return line;
}

} // namespace

// On failure contents holds what came before the bad line and the caller must discard it. badLine
// has a meaning only then, as it also moves on with each good line.
bool ParseRegistryText(std::string_view text, RegistryContents* contents, size_t* badLine) {
    contents->Keys.clear();
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    RegistryKeyData* current = nullptr;
    size_t number = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        *badLine = number;
        if (line.front() == '[') {
            std::u16string wide, path;
            // A lone "[" fails the first test, since its last character is not "]". The line thus
            // has at least two characters when size() - 2 is taken.
            if (line.back() != ']' || !DecodeStrict(line.substr(1, line.size() - 2), &wide) ||
                !NormaliseKeyPath(wide, &path)) {
                return false;
            }
            // A key listed twice, even in other case, goes on filling its first entry, so paths
            // stay unique in Keys.
            current = contents->FindKey(path);
            if (current == nullptr) {
                contents->Keys.push_back({path, {}});
                current = &contents->Keys.back();
            }
            continue;
        }
        RegistryValueData value;
        // A value line before the first [path] line belongs to no key and makes the file invalid.
        if (current == nullptr || !ParseValueLine(line, &value)) {
            return false;
        }
        // A name given twice keeps its last data, as a later line of an edited file would mean.
        if (RegistryValueData* existing = FindValue(*current, value.Name)) {
            *existing = std::move(value);
        } else {
            current->Values.push_back(std::move(value));
        }
    }
    return true;
}

std::string FormatRegistryText(const RegistryContents& contents, std::string_view comment) {
    std::string text;
    // Each line of the comment gets its own "; ", as the parser would take a line without it for a
    // value and fail.
    for (size_t start = 0; start < comment.size();) {
        const size_t end = comment.find('\n', start);
        text += "; ";
        // For the last line end is npos, and substr cuts the oversized count to what is left.
        text += comment.substr(start, end - start);
        text += '\n';
        start = end == std::string_view::npos ? comment.size() : end + 1;
    }
    for (const RegistryKeyData& key : contents.Keys) {
        text.append("\n[");
        // The path goes out without escapes, so it has to be one that NormaliseKeyPath accepts, or
        // the file could not be read back.
        text.append(NativePath(key.Path));
        text.append("]\n");
        for (const RegistryValueData& value : key.Values) {
            text.append(FormatValue(value));
            text.push_back('\n');
        }
    }
    return text;
}

} // namespace zeplo
