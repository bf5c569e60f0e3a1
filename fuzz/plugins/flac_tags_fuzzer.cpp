// The FLAC plug-in's tag reading over arbitrary files: the tag reader for any path, and the open of a
// file with the tags of the open file. libFLAC reads from a path, so each input is written to a file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/Path.h"
#include "zeplo/decoder_plugin.h"

extern "C" const ZeploDecoderDescriptor* mapGetDecoder();

namespace {

const std::u16string& InputPath() {
    static const std::u16string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return zeplo::WidePath(std::string(folder != nullptr ? folder : "/tmp") + "/zeplo-flac-fuzz-" +
                               std::to_string(::getpid()) + ".flac");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string native = zeplo::NativePath(InputPath());
    std::FILE* file = std::fopen(native.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        return 0;
    }
    const ZeploDecoderDescriptor* plugin = mapGetDecoder();
    const auto* path = reinterpret_cast<const ZeploChar16*>(InputPath().c_str());
    ZeploTrackInfo tags{};
    plugin->GetFileTags(path, &tags);
    ZeploPluginFormat format{};
    if (plugin->OpenFile(path, &format) != 0) {
        ZeploTrackInfo openTags{};
        plugin->GetTags(&openTags);
        plugin->CloseFile();
    }
    std::remove(native.c_str());
    return 0;
}
