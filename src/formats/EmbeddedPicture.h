#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zeplo {

// The picture a track carries in its tags (ID3v2 APIC, FLAC PICTURE, Vorbis and Opus
// METADATA_BLOCK_PICTURE, MPEG-4 covr), as the bytes of its file (JPEG or PNG, say): the front cover
// when there is one, else the first other picture, file icons aside. Empty when the file holds none,
// cannot be read, or holds only pictures larger than kMaxEmbeddedPictureBytes. Only the tags are read,
// and of them only the picture chosen.
std::vector<uint8_t> ReadEmbeddedPicture(const std::u16string& path);

} // namespace zeplo
