#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/DecodeContext.h"
#include "formats/TrackInfo.h"

namespace zeplo {

struct OggFile;

// The Vorbis comments the player shows, each at most 63 characters and a terminating 0.
struct OggComments {
    static constexpr int32_t kCapacity = 64;

    char16_t Date[kCapacity];
    char16_t TrackNumber[kCapacity];
    char16_t Title[kCapacity];
    char16_t Artist[kCapacity];
    char16_t Album[kCapacity];
    char16_t Genre[kCapacity];
    char16_t Comment[kCapacity];
};

// Ogg Vorbis through Tremor's file layer, reading the context's byte source.
class OggSource {
public:
    static bool Probe(const std::u16string& path);
    // Opens and measures the file; sets FormatKind OggVorbis.
    static bool Open(DecodeContext& context, const std::u16string& path);
    // Called holding ControlLock and DecodeLock; the position reached is the start of a page.
    static bool Seek(DecodeContext& context, int32_t ms);
    static void Rewind(DecodeContext& context);
    static void Close(DecodeContext& context);
    // The decoder-thread loop: kPlayEnded, kPlayStopped or kPlayError.
    static int32_t PlayFile(DecodeContext& context);

    // Decodes into whatever room output has: 0 with *produced bytes (none after a hole in the data,
    // which is skipped), 1 when the output cannot hold one sample frame (nothing read), 2 at the end of
    // the data, -2 without a file or on a stream that cannot be decoded further.
    static int32_t ReadPcm(OggFile* file, std::span<uint8_t> output, uint32_t* produced);

    static bool GetTrackInfo(DecodeContext& context, TrackInfo& info);
    static bool ReadFileTags(const std::u16string& path, TrackInfo& info);

    // Fills the slots from a set of comments "KEY=value" (keys compared without regard to the case of
    // a..z, a later comment overwriting an earlier one); comments without "=" are skipped.
    static void ParseComments(char* const* comments, const int* lengths, int32_t count, OggComments* out);
    static void CommentsToTrackInfo(const OggComments& comments, TrackInfo& info);
};

} // namespace zeplo
