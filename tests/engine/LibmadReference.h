#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zeplo::test {

// A plain libmad decode of a whole file as a reference: the ID3v2 tag skipped, the bytes handed to
// libmad in one piece followed by its guard bytes, samples rounded at half an output step and clipped.
// Interleaved 16-bit PCM; channels receives the channel count of the first frame.
std::vector<int16_t> DecodeWithLibmad(const std::vector<uint8_t>& file, uint32_t* channels = nullptr);

// What the engine plays of a file: the plain decode without the frame of a Xing, Info or VBRI header,
// and, when LAME's tag gives them, without the encoder's delay and libmad's 529 samples in front and
// the padding behind (the length is the header's frames less both).
std::vector<int16_t> DecodeMusicWithLibmad(const std::vector<uint8_t>& file, uint32_t* channels = nullptr);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The path of a fixture under tests/fixtures/mp3.
std::string Mp3Fixture(const std::string& name);

} // namespace zeplo::test
