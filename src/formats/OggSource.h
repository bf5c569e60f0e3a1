#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/TrackInfo.h"

namespace zeplo {

class PlayerEngine;
struct OggFile;

// The engine holds the open file through this handle; releasing it closes the file.
struct OggFileCloser {
    void operator()(OggFile* file) const;
};
using OggFileHandle = std::unique_ptr<OggFile, OggFileCloser>;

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

// Ogg Vorbis files through Tremor's file layer.
class OggSource {
public:
    // Space a decode step asks for at least.
    static constexpr uint32_t kMinReadBytes = 4096;

    static bool Probe(const std::u16string& path);
    // Opens and measures the file; sets FormatKind OggVorbis.
    static bool Open(PlayerEngine& engine, const std::u16string& path);
    // Called holding ControlLock and DecodeLock; the position reached is the start of a page.
    static bool Seek(PlayerEngine& engine, int32_t ms);
    static void Rewind(PlayerEngine& engine);
    static void Close(PlayerEngine& engine);
    // The decoder-thread loop: kPlayEnded, kPlayStopped or kPlayError.
    static int32_t PlayFile(PlayerEngine& engine);

    // Decodes into output: 0 with *produced bytes (none after a hole in the data, which is skipped),
    // 1 when the output is smaller than kMinReadBytes (nothing read), 2 at the end of the data, -2 without a
    // file or on a stream that cannot be decoded further.
    static int32_t ReadPcm(OggFile* file, std::span<uint8_t> output, uint32_t* produced);

    static bool GetTrackInfo(PlayerEngine& engine, TrackInfo& info);
    static bool ReadFileTags(const std::u16string& path, TrackInfo& info);

    // Fills the slots from a set of comments "KEY=value" (keys compared without regard to the case of
    // a..z, a later comment overwriting an earlier one); comments without "=" are skipped.
    static void ParseComments(char* const* comments, const int* lengths, int32_t count, OggComments* out);
    static void CommentsToTrackInfo(const OggComments& comments, TrackInfo& info);
};

} // namespace zeplo
