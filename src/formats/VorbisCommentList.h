#pragma once
// The comment list of Ogg Vorbis, Opus and FLAC (a vendor text, then "KEY=value" entries, lengths in
// little-endian), read entry by entry: wanted texts and METADATA_BLOCK_PICTURE pictures reach the
// visitor, everything else is passed over unread.
#include <cstdint>
#include <span>
#include <vector>

namespace zeplo {

class TagBytes;
class TagVisitor;

void VisitVorbisComments(TagBytes& bytes, TagVisitor& visitor);

// A FLAC picture block (type, media type, description, size fields, data), as FLAC's PICTURE
// metadata block and the base64 of METADATA_BLOCK_PICTURE hold it: the picture's bytes and type.
bool ParseFlacPicture(std::span<const uint8_t> block, int32_t& type, std::vector<uint8_t>& picture);

// The standard base64 alphabet, padding optional; false on any other character.
bool DecodeBase64(std::span<const uint8_t> text, std::vector<uint8_t>& out);

} // namespace zeplo
