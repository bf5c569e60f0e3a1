/*
 * Turns station text of undeclared encoding into UTF-16. One strict UTF-8 decoder serves both
 * public functions: validation walks the whole text with it first, and conversion walks it again
 * to write characters. The encoding is therefore chosen once for the whole text and never changes
 * halfway. No state is kept between calls.
 */
#include "input/StreamText.h"

#include <string>

#include "platform/codepage/CodePage.h"

namespace zeplo {
namespace {

// The length of the sequence a lead byte starts and the smallest value it may carry; 0 for a byte
// that cannot lead.
struct Lead {
    int32_t length;
    uint32_t minimum;
};

Lead LeadOf(uint8_t byte) {
    if (byte < 0x80) {
        return {1, 0};
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (byte >= 0xC2 && byte < 0xE0) {
        return {2, 0x80};
    }
    if (byte >= 0xE0 && byte < 0xF0) {
        return {3, 0x800};
    }
    if (byte >= 0xF0 && byte < 0xF5) {
        return {4, 0x10000};
    }
    return {0, 0};
}

// Decodes the sequence at bytes[at]; false when it is not well-formed.
bool DecodeAt(std::string_view bytes, size_t& at, uint32_t& value) {
    const Lead lead = LeadOf(static_cast<uint8_t>(bytes[at]));
    // The length test comes before any continuation byte is read, so a sequence cut off at the end
    // of the text is refused, not read past.
    if (lead.length == 0 || at + static_cast<size_t>(lead.length) > bytes.size()) {
        return false;
    }
    static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    value = static_cast<uint8_t>(bytes[at]) & kLeadMask[lead.length];
    for (int32_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        if ((byte & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    // E0 80 AF has the right shape but decodes to 0x2F, below the 0x800 its length requires, so it
    // is refused as overlong.
    if (value < lead.minimum || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
        return false;
    }
    at += static_cast<size_t>(lead.length);
    return true;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t at = 0;
    uint32_t value = 0;
    while (at < bytes.size()) {
        if (!DecodeAt(bytes, at, value)) {
            return false;
        }
    }
    return true;
}

int32_t StationTextToWide(std::string_view bytes, char16_t* out, int32_t capacity) {
    if (capacity <= 0) {
        return 0;
    }
    bytes = bytes.substr(0, bytes.find('\0'));
    if (!IsValidUtf8(bytes)) {
        return AnsiToWide(std::string(bytes).c_str(), out, capacity);
    }
    int32_t written = 0;
    size_t at = 0;
    uint32_t value = 0;
    while (at < bytes.size() && DecodeAt(bytes, at, value)) {
        const int32_t units = value < 0x10000 ? 1 : 2;
        // One place stays free for the final 0: with capacity 3 and one character written, a pair
        // would need 1 + 2 > 2 and is left out whole.
        if (written + units > capacity - 1) {
            break;
        }
        if (units == 1) {
            out[written++] = static_cast<char16_t>(value);
        } else {
            value -= 0x10000;
            out[written++] = static_cast<char16_t>(0xD800 + (value >> 10));
            out[written++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
    }
    out[written] = 0;
    return written;
}

} // namespace zeplo
