// The baseline of the Opus plug-in's CPU benchmark: a bare libopusfile loop over a whole file, 16-bit
// output as the plug-in asks for it (undithered; down-mixed with op_read_stereo above two channels),
// the samples discarded.
//   opus-decode-loop IN.opus
#include <opus/opusfile.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: opus-decode-loop IN.opus\n");
        return 2;
    }
    int error = 0;
    OggOpusFile* file = op_open_file(argv[1], &error);
    if (!file) {
        std::fprintf(stderr, "opus-decode-loop: cannot open %s\n", argv[1]);
        return 1;
    }
    op_set_dither_enabled(file, 0);
    const bool downMix = op_channel_count(file, -1) > 2;
    static opus_int16 pcm[5760 * 2 * 4];
    uint64_t frames = 0;
    int got;
    while ((got = downMix ? op_read_stereo(file, pcm, sizeof(pcm) / sizeof(pcm[0]))
                          : op_read(file, pcm, sizeof(pcm) / sizeof(pcm[0]), nullptr)) > 0 ||
           got == OP_HOLE) {
        frames += got > 0 ? static_cast<uint64_t>(got) : 0;
    }
    std::printf("%llu frames\n", static_cast<unsigned long long>(frames));
    op_free(file);
    return got < 0 ? 1 : 0;
}
