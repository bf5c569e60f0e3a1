#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "formats/TrackInfo.h"

namespace zeplo {

class ByteSource;
class FileReader;

// ID3 tags of MPEG audio files into a TrackInfo. The readers only overwrite the fields their tag holds;
// fields set before a failure inside a tag stay set.

// An ID3v2 tag at the start of the file and an ID3v1 tag at its end: each field from the first, else
// from the second. The file is opened with a reader of its own and closed again.
bool ReadTags(const std::u16string& path, TrackInfo& info);

// The ID3v2 tag at byte 0 of an open file, read frame by frame: the frames it does not keep (a
// picture) are passed over unread. The file position is restored.
bool ReadId3v2(ByteSource& file, TrackInfo& info);

// The ID3v1 tag in the last 128 bytes of an open file; the file position is restored.
bool ReadId3v1(FileReader& file, TrackInfo& info);

// An ID3v2 tag in memory, parsed as far as the bytes reach (a network stream chunk may hold only part
// of it). True when the bytes start with a usable tag header, whether or not a frame was used.
bool ParseId3v2(std::span<const uint8_t> tag, TrackInfo& info);

// The text of an ID3v2 text frame (encoding byte first) into destination, at most capacity characters
// with the terminating 0. False, with destination unchanged, for an encoding that is not handled.
bool DecodeTextFrame(std::span<const uint8_t> frame, std::span<char16_t> destination);

// A genre text with an optional "(n)" reference to the ID3v1 genre list into destination.
bool MapGenre(const char16_t* text, char16_t* destination, int32_t capacity);

} // namespace zeplo
