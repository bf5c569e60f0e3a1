// The baseline for the Ogg Vorbis benchmark: a plain Tremor ov_read loop writing the same 16-bit
// RIFF/WAVE file that zeplo-cli decode writes, with nothing else around it; with "-" for OUT the
// samples are discarded (the baseline of the CPU comparison).
//   tremor-decode-loop IN.ogg OUT.wav|-
#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Writes the low byte first, as RIFF wants it, whatever the byte order of the host: 44100 is
// 0xAC44 and becomes 44 AC 00 00.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tremor-decode-loop IN.ogg OUT.wav|-\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    OggVorbis_File vorbis;
    // On success ov_open takes over the FILE, so ov_clear closes it at the end and nothing here
    // may call fclose on in.
    if (!in || ov_open(in, &vorbis, nullptr, 0) < 0) {
        std::fprintf(stderr, "tremor-decode-loop: cannot open %s\n", argv[1]);
        return 1;
    }
    static char buffer[16384];
    int stream = 0;
    long got;
    if (std::strcmp(argv[2], "-") == 0) {
        uint64_t total = 0;
        // ov_read returns a byte count, 0 at the end and a negative value on an error. Either of
        // the last two ends the loop, and a negative one turns into exit code 1.
        while ((got = ov_read(&vorbis, buffer, sizeof(buffer), &stream)) > 0) {
            total += static_cast<uint64_t>(got);
        }
        std::printf("%llu bytes\n", static_cast<unsigned long long>(total));
        ov_clear(&vorbis);
        return got < 0 ? 1 : 0;
    }
    vorbis_info* info = ov_info(&vorbis, -1);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        return 1;
    }
    // The fixed fields are filled in here: a format chunk of 16 bytes, format 1 (PCM) and 16 bits
    // at offset 34. The zeros are set below.
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  1, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   0,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    header[22] = static_cast<unsigned char>(info->channels);
    Put32(header + 24, static_cast<uint32_t>(info->rate));
    // Bytes per second are rate x channels x 2, so 44100 Hz stereo gives 176400; the block size at
    // offset 32 is then 4.
    Put32(header + 28, static_cast<uint32_t>(info->rate * info->channels * 2));
    header[32] = static_cast<unsigned char>(info->channels * 2);
    // This first write reserves the 44 bytes ahead of the samples. Both sizes in it are still
    // zero, because the length is known only after decoding.
    std::fwrite(header, 1, sizeof(header), out);
    uint32_t total = 0;
    while ((got = ov_read(&vorbis, buffer, sizeof(buffer), &stream)) > 0) {
        std::fwrite(buffer, 1, static_cast<size_t>(got), out);
        total += static_cast<uint32_t>(got);
    }
    // The RIFF size leaves out its own first 8 bytes, so it is the data plus 44 - 8 = 36: 1000
    // bytes of samples give 1036.
    Put32(header + 4, total + 36);
    Put32(header + 40, total);
    // Goes back to overwrite the reserved header with the finished one, which has the same length
    // and so leaves the samples untouched.
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof(header), out);
    std::fclose(out);
    ov_clear(&vorbis);
    return got < 0 ? 1 : 0;
}
