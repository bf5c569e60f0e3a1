/*
 * Decodes an MP3 held in memory into the PCM that tests compare the player's output with. The
 * plain decode gives libmad everything behind the ID3v2 tag; the music decode runs it first, then
 * reads the first frame's bytes again to find an info header and trims the finished PCM by it.
 * File and fixture helpers supply the inputs.
 */
#include "LibmadReference.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <mad.h>

namespace zeplo::test {

namespace {

// libmad's 1.0 is 0x10000000, so one 16-bit step is 8192 and adding 4096 rounds to the nearest.
// The sum is 64-bit so it cannot overflow, and the clamp bounds shift to exactly -32768 and 32767.
int16_t Round(mad_fixed_t sample) {
    const int64_t x = std::clamp<int64_t>(int64_t{sample} + 4096, -0x10000000, 0x0FFFFFFF);
    return static_cast<int16_t>(x >> 13);
}

size_t Id3v2Size(const std::vector<uint8_t>& file) {
    if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') {
        return 0;
    }
    // Each size byte carries seven bits: 0, 0, 2, 1 gives 257, and 267 with the tag's own 10-byte
    // header.
    const size_t size = (size_t{file[6]} << 21) | (size_t{file[7]} << 14) | (size_t{file[8]} << 7) | file[9];
    return std::min(file.size(), size + 10 + ((file[5] & 0x10) != 0 ? 10 : 0));
}

} // namespace

std::vector<int16_t> DecodeWithLibmad(const std::vector<uint8_t>& file, uint32_t* channels) {
    std::vector<int16_t> pcm;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    // Guard bytes behind the data let libmad decode the last frame.
    std::vector<uint8_t> audio(file.begin() + static_cast<ptrdiff_t>(Id3v2Size(file)), file.end());
    audio.resize(audio.size() + MAD_BUFFER_GUARD, 0);
    mad_stream_buffer(&stream, audio.data(), audio.size());
    bool first = true;
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // A recoverable error costs only that frame, which adds no samples. Running out of
            // data is not recoverable, so it ends the loop.
            if (MAD_RECOVERABLE(stream.error)) {
                continue;
            }
            break;
        }
        mad_synth_frame(&synth, &frame);
        if (first && channels != nullptr) {
            *channels = synth.pcm.channels;
        }
        first = false;
        for (uint32_t i = 0; i < synth.pcm.length; ++i) {
            for (uint32_t c = 0; c < synth.pcm.channels; ++c) {
                pcm.push_back(Round(synth.pcm.samples[c][i]));
            }
        }
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return pcm;
}

std::vector<int16_t> DecodeMusicWithLibmad(const std::vector<uint8_t>& file, uint32_t* channelsOut) {
    // Stays 0 if no frame decodes; the PCM is then empty too.
    uint32_t channels = 0;
    std::vector<int16_t> pcm = DecodeWithLibmad(file, &channels);
    if (channelsOut != nullptr) {
        *channelsOut = channels;
    }
    const size_t start = Id3v2Size(file);
    // The furthest byte read below is at offset 179 (36 + 120 + 23), so 200 bytes cover every
    // access.
    if (file.size() < start + 200) {
        return pcm;
    }
    const uint8_t* header = file.data() + start;
    const bool mpeg1 = (header[1] & 0x08) != 0;
    const bool mono = (header[3] >> 6) == 3;
    const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const uint8_t* tag = header + 4 + side;
    const bool xing = std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
    if (!xing && std::memcmp(tag, "VBRI", 4) != 0) {
        return pcm;
    }
    const size_t frameSamples = mpeg1 ? 1152 : 576;
    pcm.erase(pcm.begin(),
              pcm.begin() + static_cast<ptrdiff_t>(std::min(pcm.size(), frameSamples * channels)));
    if (!xing) {
        return pcm;
    }
    auto be32 = [](const uint8_t* p) {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    const uint32_t flags = be32(tag + 4);
    const uint32_t frames = (flags & 1) != 0 ? be32(tag + 8) : 0;
    // The optional fields are present only when flagged, so the LAME tag moves with them: 8 bytes
    // in with none, 120 with all four.
    const size_t lame = 8 + ((flags & 1) != 0 ? 4 : 0) + ((flags & 2) != 0 ? 4 : 0) +
                        ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);
    if (std::memcmp(tag + lame, "LAME", 4) != 0 || frames == 0) {
        return pcm;
    }
    // Two 12-bit values share three bytes: 0x24 0x04 0x80 gives delay 576 and padding 1152.
    const uint32_t delay = uint32_t{tag[lame + 21]} << 4 | tag[lame + 22] >> 4;
    const uint32_t padding = (uint32_t{tag[lame + 22]} & 0x0F) << 8 | tag[lame + 23];
    const size_t skip = size_t{delay + 529} * channels;
    const size_t total = (size_t{frames} * frameSamples - delay - padding) * channels;
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(std::min(pcm.size(), skip)));
    // The total counts from the first music sample, so the front must be cut first. The minimum
    // keeps a short decode from being filled with zeros.
    pcm.resize(std::min(pcm.size(), total));
    return pcm;
}

// A file that cannot be opened reads as empty.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Mp3Fixture(const std::string& name) {
    return std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/mp3/" + name;
}

} // namespace zeplo::test
