// zeplo-cli info FILE: the module, the stream format, the duration and the tags; info URL: the
// station's headers.
#include <cstdio>
#include <memory>

#include "CliOptions.h"
#include "StreamCli.h"
#include "engine/PlayerEngine.h"
#include "platform/files/Path.h"

namespace zeplo {

namespace {

const char* ModuleName(FormatKind kind) {
    switch (kind) {
    case FormatKind::Mp3:
        return "mp3";
    case FormatKind::OggVorbis:
        return "ogg-vorbis";
    case FormatKind::Wav:
        return "wav";
    case FormatKind::Plugin:
        return "plugin";
    default:
        return "none";
    }
}

// Tags are printed as text, never used as a format.
void PrintText(const char* key, const char16_t* text) {
    std::u16string wide;
    // The capacity bound matters as much as the zero: a tag that fills its whole slot with no
    // terminator would otherwise be read past the end.
    for (int32_t i = 0; i < TrackInfo::TextCapacity && text[i] != 0; ++i) {
        wide.push_back(text[i]);
    }
    std::printf("%s: %s\n", key, NativePath(wide).c_str());
}

// Connects, reads the response headers and leaves again.
int PrintStation(PlayerEngine& engine, const std::string& url) {
    // The stream has to be started first, since the station texts, IsIcy and MetaInt are read from
    // what the connection delivered.
    if (!engine.Stream.Start()) {
        std::fprintf(stderr, "zeplo-cli: cannot receive the stream %s: %s\n", url.c_str(),
                     engine.Stream.FailureText().c_str());
        return kExitNotOpened;
    }
    // ReadStation returns its own strings, so they stay usable whatever the stream does next.
    const StationTexts station = ReadStation(engine);
    std::printf("module: stream\nname: %s\ngenre: %s\nurl: %s\nicy: %s\nmetaint: %d\n", station.Name.c_str(),
                station.Genre.c_str(), station.Url.c_str(), engine.Stream.IsIcy() ? "yes" : "no",
                engine.Stream.MetaInt());
    engine.Stream.Stop();
    return kExitOk;
}

} // namespace

int RunInfo(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    // A parse can succeed and still leave zero or two files. With error empty, the message falls
    // back to "info takes one file".
    if (!ParseCliOptions(args, options, error) || options.Files.size() != 1) {
        std::fprintf(stderr, "zeplo-cli: %s\nusage: zeplo-cli info [--exact-length] FILE|URL\n",
                     error.empty() ? "info takes one file" : error.c_str());
        return kExitUsage;
    }
    // Destroy is the deleter, so each return below releases the engine through it; a null result
    // from Create is never passed to it.
    std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(PlayerEngine::Create(),
                                                                  PlayerEngine::Destroy);
    // The order counts: the null check guards both calls after it, and the options are applied
    // before the file is opened.
    if (!engine || !ApplyCliOptions(*engine, options) || !OpenForCli(*engine, options.Files[0])) {
        return kExitNotOpened;
    }
    // Kind is read only after a successful open. A stream leaves here, before the duration and
    // tags of a file are asked for, which is why ModuleName has no case for it.
    if (engine->Kind == FormatKind::Stream) {
        return PrintStation(*engine, options.Files[0]);
    }
    const FormatInfo& format = engine->Format;
    std::printf("module: %s\n", ModuleName(engine->Kind));
    std::printf("version: %d\nlayer: %d\n", format.Version, format.Layer);
    std::printf("channels: %d\nsample_rate: %d\nbitrate: %d\n", format.Channels, format.SampleRate,
                format.Bitrate);
    std::printf("duration_ms: %u\n", engine->GetDuration());
    // Starts zeroed, so a field that GetFileInfo leaves alone prints as empty text or 0.
    TrackInfo tags{};
    engine->GetFileInfo(tags);
    PrintText("title", tags.Title);
    PrintText("artist", tags.Artist);
    PrintText("album", tags.Album);
    PrintText("comment", tags.Comment);
    PrintText("genre", tags.Genre);
    std::printf("year: %d\ntrack: %d\n", tags.Year, tags.TrackNumber);
    return kExitOk;
}

} // namespace zeplo
