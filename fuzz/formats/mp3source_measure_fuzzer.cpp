// The MPEG audio probe, both measures and both seeks on arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/PlayerEngine.h"
#include "formats/Mp3Source.h"
#include "input/FileReader.h"
#include "platform/audio/AudioBackends.h"
#include "platform/files/Path.h"

namespace {

// Accepts and discards all audio, so the engine can open its output without a sound device.
class NullSink : public zeplo::AudioSink {
public:
    bool Begin(const zeplo::PcmFormat&) override { return true; }
    bool Write(std::span<const uint8_t>) override { return true; }
    void End() override {}
};

// The input as a file that FileReader can open by path.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("mp3source", 0)) {
        // An empty input skips the write and still counts as good in Ok; a short or failed write
        // leaves written_ false, and the input is dropped.
        if (fd_ >= 0 && size != 0) {
            written_ = write(fd_, data, size) == static_cast<ssize_t>(size);
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Descriptor 5 gives "/proc/self/fd/5". Opening that path starts a fresh file position at 0,
    // although the write above left fd_ at the end. The path works only while this object keeps
    // fd_ open.
    std::u16string Path() const { return zeplo::WidePath("/proc/self/fd/" + std::to_string(fd_)); }
    bool Ok(size_t size) const { return fd_ >= 0 && (size == 0 || written_); }

private:
    int fd_;
    bool written_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeplo;
    Mp3Source::ProbeBytes({data, size});
    MemoryFile file(data, size);
    if (!file.Ok(size)) {
        return 0;
    }
    FileReader reader;
    if (reader.Open(file.Path())) {
        Mp3Measure measure;
        Mp3Source::MeasureQuick(reader, measure);
        Mp3Source::MeasureExact(reader, measure);
        reader.Close();
    }
    // Static, so one engine serves every input in the process; the Close at the end of each pass
    // readies it for the next Open.
    static PlayerEngine* engine = PlayerEngine::Create(CreateFileAudioBackend(std::make_shared<NullSink>()));
    // The whole open, seek and info sequence runs once with ExactMp3Length off and once with it
    // on, set before Open each time.
    for (const int32_t exact : {0, 1}) {
        OutputConfig config;
        config.ExactMp3Length = exact;
        engine->SetOutputConfig(config);
        if (engine->Open(file.Path()) != 0) {
            const auto duration = static_cast<int32_t>(engine->GetDuration());
            engine->Seek(duration / 2);
            // A duration of 200 seeks to 100 and then 199; a duration of 0 seeks to 0 and then -1,
            // so Seek also meets a negative position.
            engine->Seek(duration - 1);
            TrackInfo info{};
            engine->GetFileInfo(info);
        }
        engine->Close();
    }
    return 0;
}
