/*
 * Turns the raw bytes of ID3v2 text frames into zero-terminated UTF-16 and genre references into
 * names. DecodeTextFrame chooses a conversion from the encoding byte and a possible byte order
 * mark, and limits the output to the destination. MapGenre works on text that is already decoded,
 * so the ID3v2 reader calls it second.
 */
#include <algorithm>
#include <string>

#include "formats/DecimalText.h"
#include "formats/GenreNames.h"
#include "formats/Id3Tags.h"
#include "formats/Utf8.h"
#include "platform/codepage/CodePage.h"

namespace zeplo {

namespace {

enum TextEncoding : uint8_t {
    Latin = 0,
    Utf16 = 1,
    Utf16BigEndian = 2,
    Utf8 = 3,
};

// Copies whole UTF-16 characters (at most capacity - 1) and terminates them.
void CopyUtf16(const uint8_t* bytes, uint32_t byteCount, bool bigEndian, char16_t* destination,
               int32_t capacity) {
    // An odd last byte is dropped: 5 bytes give 2 units. The capacity must be at least 1, as one
    // place is kept for the terminator; DecodeTextFrame turns away smaller ones.
    const uint32_t units = std::min<uint32_t>(byteCount / 2, static_cast<uint32_t>(capacity - 1));
    for (uint32_t i = 0; i < units; ++i) {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = bytes[2 * i + 1];
        destination[i] = bigEndian ? static_cast<char16_t>(first << 8 | second)
                                   : static_cast<char16_t>(second << 8 | first);
    }
    destination[units] = 0;
}

// The frame's bytes after the encoding byte, zero-terminated for the byte-wise conversions. No
// character takes more than 4 bytes, so the copy stops where the destination must be full.
std::string TerminatedCopy(const uint8_t* bytes, uint32_t count, int32_t capacity) {
    return std::string(reinterpret_cast<const char*>(bytes),
                       std::min<uint32_t>(count, 4 * static_cast<uint32_t>(capacity)));
}

} // namespace

bool DecodeTextFrame(std::span<const uint8_t> frame, std::span<char16_t> destinationText) {
    const uint8_t* text = frame.data();
    // Sizes beyond the 32-bit range are held at the limit, so narrowing cannot wrap a huge span to
    // a small or negative length.
    const auto length = static_cast<uint32_t>(std::min<size_t>(frame.size(), UINT32_MAX));
    char16_t* destination = destinationText.data();
    const auto capacity = static_cast<int32_t>(std::min<size_t>(destinationText.size(), INT32_MAX));
    if (length == 0 || capacity <= 0) {
        return false;
    }
    const uint8_t encoding = text[0];
    const uint8_t* body = text + 1;
    const uint32_t bodyLength = length - 1;
    if (encoding == Latin) {
        AnsiToWide(TerminatedCopy(body, bodyLength, capacity).c_str(), destination, capacity);
        return true;
    }
    // The byte order mark is tested before the remaining encodings, so it decides the byte order
    // even against an encoding byte of 2, and it is skipped rather than copied into the text.
    if (bodyLength >= 2 && body[0] == 0xFF && body[1] == 0xFE) {
        CopyUtf16(body + 2, bodyLength - 2, false, destination, capacity);
        return true;
    }
    if (bodyLength >= 2 && body[0] == 0xFE && body[1] == 0xFF) {
        CopyUtf16(body + 2, bodyLength - 2, true, destination, capacity);
        return true;
    }
    if (encoding == Utf16BigEndian) {
        CopyUtf16(body, bodyLength, true, destination, capacity);
        return true;
    }
    if (encoding == Utf8) {
        Utf8ToWide(TerminatedCopy(body, bodyLength, capacity).c_str(), destination, capacity);
        return true;
    }
    return false; // UTF-16 without its byte order mark, or an unknown encoding
}

bool MapGenre(const char16_t* text, char16_t* destination, int32_t capacity) {
    if (capacity <= 0) {
        return true;
    }
    std::u16string genre(text);
    if (!genre.empty() && genre[0] == u'(') {
        const size_t close = genre.find(u')', 1);
        if (close != std::u16string::npos) {
            genre.resize(close);
            // For "(17)Hard Rock" the text is now "(17", the number read after the parenthesis is
            // 17, and the result is "Rock"; whatever followed the closing parenthesis is gone.
            const int32_t index = DecimalValue(genre.c_str() + 1);
            if (index >= 0 && index < kGenreCount) {
                genre = GenreNames[index];
            }
        }
    }
    const size_t count = std::min<size_t>(genre.size(), static_cast<size_t>(capacity - 1));
    std::copy_n(genre.begin(), count, destination);
    destination[count] = 0;
    return true;
}

} // namespace zeplo
