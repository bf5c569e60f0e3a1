/*
 * Reads the fixed 128-byte ID3v1 tag at the end of a file into a TrackInfo and puts the file
 * position back. Text fields are overwritten even when the tag leaves them blank, which is why
 * ReadTags passes a separate record and merges it afterwards.
 */
#include <cstring>
#include <string>

#include "formats/DecimalText.h"
#include "formats/GenreNames.h"
#include "formats/Id3Tags.h"
#include "input/FileReader.h"
#include "platform/codepage/CodePage.h"

namespace zeplo {

namespace {

constexpr uint32_t kTagBytes = 128;

// A space-padded field loses its trailing spaces; a zero-padded one keeps spaces before its first zero.
void ConvertField(const uint8_t* field, uint32_t count, char16_t* destination) {
    // One byte more than the longest field, so 30 bytes without any padding still end in a zero.
    char scratch[31] = {};
    std::memcpy(scratch, field, count);
    for (int32_t i = static_cast<int32_t>(count) - 1; i >= 0 && scratch[i] == ' '; --i) {
        scratch[i] = 0;
    }
    AnsiToWide(scratch, destination, 31);
}

} // namespace

bool ReadId3v1(FileReader& file, TrackInfo& info) {
    const uint64_t saved = file.Seek(0, SeekOrigin::Current);
    uint8_t tag[kTagBytes];
    uint32_t got = 0;
    const bool found = file.Seek(-int64_t{kTagBytes}, SeekOrigin::End) != NoPosition &&
                       file.Read(tag, kTagBytes, &got) && got == kTagBytes && std::memcmp(tag, "TAG", 3) == 0;
    if (found) {
        char year[5] = {};
        std::memcpy(year, tag + 93, 4);
        info.Year = DecimalValue(year);
        ConvertField(tag + 63, 30, info.Album);
        ConvertField(tag + 33, 30, info.Artist);
        ConvertField(tag + 3, 30, info.Title);
        uint32_t commentBytes = 30;
        // A zero at byte 125 marks the form with a track number in byte 126; the comment then
        // covers only bytes 97 to 124. A track of 0 counts as missing in ReadTags.
        if (tag[125] == 0) {
            info.TrackNumber = tag[126];
            commentBytes = 28;
        }
        ConvertField(tag + 97, commentBytes, info.Comment);
        const uint8_t genre = tag[127];
        if (genre < kGenreCount) {
            // The extra character copied is the terminating zero.
            std::char_traits<char16_t>::copy(info.Genre, GenreNames[genre],
                                             std::char_traits<char16_t>::length(GenreNames[genre]) + 1);
        } else {
            std::memset(info.Genre, 0, sizeof info.Genre);
        }
    }
    if (saved != NoPosition) {
        file.Seek(static_cast<int64_t>(saved), SeekOrigin::Begin);
    }
    return found;
}

} // namespace zeplo
