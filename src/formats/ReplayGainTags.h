#pragma once
#include <optional>
#include <string>

namespace zeplo {

// The loudness corrections a track's tags carry: gains in dB towards the ReplayGain reference and
// peaks as a fraction of full scale, for the track and for its album. What the tags lack stays empty.
struct ReplayGainTags {
    std::optional<double> TrackGainDb;
    std::optional<double> TrackPeak;
    std::optional<double> AlbumGainDb;
    std::optional<double> AlbumPeak;
};

// Read from REPLAYGAIN_* in ID3v2 TXXX frames, Vorbis, Opus and FLAC comments and MPEG-4 freeform
// items, and from R128_TRACK_GAIN and R128_ALBUM_GAIN in Opus comments (EBU R128 at -23 LUFS, relative
// to the header's output gain, which the decoder applies already; 5 dB are added to bring them to the
// ReplayGain reference of -18 LUFS). A value that does not read as a number in range is left out.
ReplayGainTags ReadReplayGainTags(const std::u16string& path);

} // namespace zeplo
