/*
 * Holds the constant table through which the engine reaches its formats, one row of function
 * pointers for each. To open a path the engine walks the rows in order, keeps a pointer to the row
 * whose Open succeeds, and sends later seeks, rewinds and tag requests through it. Closing instead
 * calls Close on every row, so a module must accept that call when it owns nothing. Open, Probe
 * and Close are called without a null check, while a null ReadTagsForPath is skipped and a null
 * BitsPerSample counts as 16.
 */
#include "engine/FormatModules.h"

#include "engine/DecoderPlugin.h"
#include "engine/StreamSource.h"
#include "formats/Mp3Source.h"
#include "formats/OggSource.h"
#include "formats/WavSource.h"

namespace zeplo {

namespace {

// The engine asks its own plug-ins whether they play a path (PluginSource::IsSupported), after the
// built-in probes.
bool NoProbe(const std::u16string&) {
    // IsSupportedFile calls Probe on the rows without testing for null, so a row with nothing to
    // probe still needs a function. False just moves that loop on to the next row.
    return false;
}

// Extensions are compared exactly with text already folded to lower case, so an entry written
// "MP3" would never match.
constexpr std::u16string_view kMpegExtensions[] = {u"mp2", u"mp3"};
// A name ending in "oga" is not built in by this list; it counts as playable only when a plug-in
// declares it.
constexpr std::u16string_view kOggExtensions[] = {u"ogg"};
// The row's span only views this array, which therefore has to live as long as the table.
constexpr std::u16string_view kWavExtensions[] = {u"wav"};

// Order matters: the first module whose Open accepts a path owns it: the decoder plug-ins, then the
// built-in formats.
constexpr FormatModule kModules[] = {
    {
        .Kind = FormatKind::Plugin,
        .TagsLast = false,
        .Name = "plugin",
        .Extensions = {},
        .Probe = NoProbe,
        .Open = PluginSource::Open,
        .PlayFile = PluginSource::PlayFile,
        .Seek = PluginSource::Seek,
        .Rewind = PluginSource::Rewind,
        .Close = PluginSource::Close,
        .GetTrackInfo = PluginSource::GetTrackInfo,
        .ReadTagsForPath = nullptr,
        .BitsPerSample = PluginSource::BitsPerSample,
        .SetEqualizer = PluginSource::SetEqualizer,
    },
    {
        .Kind = FormatKind::Mp3,
        .TagsLast = true,
        .Name = "mp3",
        .Extensions = kMpegExtensions,
        .Probe = Mp3Source::Probe,
        .Open = Mp3Source::Open,
        .PlayFile = Mp3Source::PlayFile,
        .Seek = Mp3Source::Seek,
        .Rewind = Mp3Source::Rewind,
        .Close = Mp3Source::Close,
        .GetTrackInfo = Mp3Source::GetTrackInfo,
        .ReadTagsForPath = Mp3Source::ReadTagsForPath,
        .BitsPerSample = nullptr,
        .SetEqualizer = nullptr,
    },
    {
        .Kind = FormatKind::OggVorbis,
        .TagsLast = false,
        .Name = "ogg",
        .Extensions = kOggExtensions,
        .Probe = OggSource::Probe,
        .Open = OggSource::Open,
        .PlayFile = OggSource::PlayFile,
        .Seek = OggSource::Seek,
        .Rewind = OggSource::Rewind,
        .Close = OggSource::Close,
        .GetTrackInfo = OggSource::GetTrackInfo,
        .ReadTagsForPath = OggSource::ReadFileTags,
        .BitsPerSample = nullptr,
        .SetEqualizer = nullptr,
    },
    {
        .Kind = FormatKind::Wav,
        .TagsLast = false,
        .Name = "wav",
        .Extensions = kWavExtensions,
        .Probe = WavSource::Probe,
        .Open = WavSource::Open,
        .PlayFile = WavSource::PlayFile,
        .Seek = WavSource::Seek,
        .Rewind = WavSource::Rewind,
        .Close = WavSource::Close,
        .GetTrackInfo = WavSource::GetTrackInfo,
        .ReadTagsForPath = nullptr,
        .BitsPerSample = WavSource::BitsPerSample,
        .SetEqualizer = nullptr,
    },
    {
        .Kind = FormatKind::Stream,
        .TagsLast = false,
        .Name = "stream",
        .Extensions = {},
        .Probe = NoProbe,
        .Open = StreamSource::Open,
        .PlayFile = StreamSource::PlayFile,
        .Seek = StreamSource::Seek,
        .Rewind = StreamSource::Rewind,
        .Close = StreamSource::Close,
        .GetTrackInfo = StreamSource::GetTrackInfo,
        .ReadTagsForPath = nullptr,
        .BitsPerSample = StreamSource::BitsPerSample,
        .SetEqualizer = nullptr,
    },
};

} // namespace

// The span views static storage, so the engine may keep a pointer to a row long after this call
// returns.
std::span<const FormatModule> FormatModules() {
    return kModules;
}

} // namespace zeplo
