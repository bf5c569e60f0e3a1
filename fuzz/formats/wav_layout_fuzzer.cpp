// The RIFF/WAVE chunk walk over arbitrary bytes, then the conversion of whatever data it finds.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/WavSource.h"
#include "platform/files/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeplo;
    // The descriptor is static, so one memory file serves every run in the process.
    static int fd = ::memfd_create("wav", 0);
    // Cutting the file to zero first matters because it is reused: without it, a 50-byte input
    // after a 200-byte one would keep 150 old bytes at its tail.
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    std::u16string path = WidePath("/proc/self/fd/" + std::to_string(fd));
    WavSource::Probe(path);
    FileReader reader;
    if (!reader.Open(path)) {
        return 0;
    }
    WavState state;
    if (!WavSource::ReadLayout(reader, &state)) {
        return 0;
    }
    WavSource::TotalFrames(state);
    uint32_t frame = 0;
    WavSource::DataOffsetFor(state, 1234, &frame);
    if (WavSource::PlaysDirectly(state) || !state.Stream.Open(state.SourceFormat, state.TargetFormat)) {
        return 0;
    }
    // As the play loop does: pieces sized for one output buffer, at most 4096 bytes.
    std::vector<uint8_t> source(WavSource::kSourcePieceBytes);
    std::vector<uint8_t> output(4096);
    while (state.DataRead < state.DataSize || state.Stream.HasPendingOutput()) {
        // Once DataRead reaches DataSize this is 0, and the loop goes on without reading to drain
        // the output the stream still holds. The cap at the remaining bytes also keeps the
        // subtraction from wrapping.
        uint32_t want = std::min({state.Stream.SourceSizeFor(static_cast<uint32_t>(output.size())),
                                  state.DataSize - state.DataRead, WavSource::kSourcePieceBytes});
        uint32_t got = 0;
        if (want > 0 && (!reader.Read(source.data(), want, &got) || got == 0)) {
            break;
        }
        state.DataRead += got;
        AcmStreamHeader header{source.data(), got, 0, output.data(), static_cast<uint32_t>(output.size()), 0};
        // A pass that neither reads nor writes a byte would repeat forever, so it ends the loop.
        if (!state.Stream.Convert(&header) || (got == 0 && header.DestinationUsed == 0)) {
            break;
        }
    }
    return 0;
}
