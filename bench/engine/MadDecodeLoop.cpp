// The baseline of the engine decode benchmark: a plain libmad loop over a whole MP3 file with the
// engine's rounding (half an output step, clipped), writing a 16-bit RIFF/WAVE file, or with "-" for
// OUT converting the samples and discarding them (the baseline of the CPU comparison).
//   mad-decode-loop IN.mp3 OUT.wav|-
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <mad.h>

namespace {

int16_t Round(mad_fixed_t sample) {
    const int64_t x = std::clamp<int64_t>(int64_t{sample} + 4096, -0x10000000, 0x0FFFFFFF);
    return static_cast<int16_t>(x >> 13);
}

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void WriteWaveHeader(std::FILE* out, uint32_t channels, uint32_t rate, uint32_t dataBytes) {
    uint8_t header[44] = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'A', 'V',
                          'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   1,   0};
    PutLittleEndian(header + 4, 36 + dataBytes, 4);
    PutLittleEndian(header + 22, channels, 2);
    PutLittleEndian(header + 24, rate, 4);
    PutLittleEndian(header + 28, rate * channels * 2, 4);
    PutLittleEndian(header + 32, channels * 2, 2);
    PutLittleEndian(header + 34, 16, 2);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    PutLittleEndian(header + 40, dataBytes, 4);
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mad-decode-loop IN.mp3 OUT.wav|-\n");
        return 2;
    }
    const bool discard = std::strcmp(argv[2], "-") == 0;
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = discard ? nullptr : std::fopen(argv[2], "wb");
    if (in == nullptr || (out == nullptr && !discard)) {
        std::fprintf(stderr, "mad-decode-loop: cannot open the files\n");
        return 1;
    }
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) != 0) {
        file.insert(file.end(), chunk, chunk + got);
    }
    std::fclose(in);

    size_t start = 0;
    if (file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3') {
        start = std::min(file.size(), 10 + (size_t{file[6]} << 21 | size_t{file[7]} << 14 |
                                            size_t{file[8]} << 7 | file[9]));
    }
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    // libmad decodes a frame only once it sees the start of the next: the guard's zeros behind the
    // data let the last frame through, as the engine's own guard does.
    file.resize(file.size() + MAD_BUFFER_GUARD, 0);
    mad_stream_buffer(&stream, file.data() + start, file.size() - start);

    if (!discard) {
        WriteWaveHeader(out, 2, 44100, 0);
    }
    uint32_t channels = 2;
    uint32_t rate = 44100;
    uint32_t dataBytes = 0;
    uint32_t checksum = 0;
    std::vector<uint8_t> pcm(1152 * 4);
    for (;;) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            if (MAD_RECOVERABLE(stream.error)) {
                continue;
            }
            break;
        }
        mad_synth_frame(&synth, &frame);
        channels = synth.pcm.channels;
        rate = synth.pcm.samplerate;
        uint8_t* at = pcm.data();
        for (uint32_t i = 0; i < synth.pcm.length; ++i) {
            for (uint32_t c = 0; c < channels; ++c) {
                const auto value = static_cast<uint16_t>(Round(synth.pcm.samples[c][i]));
                *at++ = static_cast<uint8_t>(value);
                *at++ = static_cast<uint8_t>(value >> 8);
            }
        }
        const auto bytes = static_cast<uint32_t>(at - pcm.data());
        if (discard) {
            checksum += pcm[bytes / 2]; // keeps the conversion from being optimised away
        } else {
            std::fwrite(pcm.data(), 1, bytes, out);
        }
        dataBytes += bytes;
    }
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    if (discard) {
        std::printf("%u bytes, checksum %u\n", dataBytes, checksum);
        return 0;
    }
    WriteWaveHeader(out, channels, rate, dataBytes);
    return std::fclose(out) == 0 ? 0 : 1;
}
