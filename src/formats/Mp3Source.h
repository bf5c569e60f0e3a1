#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "core/EngineTypes.h"
#include "formats/DecodeContext.h"
#include "formats/Mp3SeekIndex.h"
#include "formats/TrackInfo.h"

namespace zeplo {

class StreamContext;

// The four header bytes of an MPEG audio frame, read big-endian.
namespace MpegHeader {
// The eleven sync bits set, a layer, a bit-rate index other than free format and 15, a sample rate.
bool IsValid(uint32_t header);
// The same test on four bytes in memory.
bool IsSync(const uint8_t* bytes);
// True with the frame described in info (Version, Layer, Channels, SampleRate, Bitrate, FrameBytes,
// FrameSamples) when the header is valid.
bool Parse(const uint8_t* bytes, FormatInfo& info);
// Same version, layer and sample rate: the frames belong to one stream.
bool SameStream(const FormatInfo& a, const FormatInfo& b);
} // namespace MpegHeader

// The absolute position of the next frame header at or after the file position (the file is moved
// there), or NoPosition. Both hold the reader's lock for the whole search.
uint64_t FindSync(ByteSource& file);
uint64_t FindMatchingSync(ByteSource& file, int32_t version, int32_t layer);

// The samples of a file's decoded frames that are not music: the encoder's delay and the decoder's
// at the start, the padding of the last frame at the end (LAME's tag gives them).
struct Mp3Trim {
    uint32_t Start = 0;  // sample frames dropped from the first frame of music on
    bool CutEnd = false; // the length is the music's: nothing past it plays (else every frame does)
};

// What measuring a file found.
struct Mp3Measure {
    FormatInfo Format;
    uint32_t TotalFrames = 0; // sample frames of music: the trimmed length when the trim is known
    Mp3SeekIndex Index;
    Mp3Trim Trim;
};

// Where the music begins after a seek or at the start: frames starting before DiscardBefore are
// decoded (they fill the decoder's bit reservoir and filter state) but not heard, then Skip samples of
// the next one; Heard is the target in sample frames of music.
struct Mp3Cut {
    uint64_t DiscardBefore = 0;
    uint32_t Skip = 0;
    uint32_t Heard = 0;
};

// The module's state of an open file: where its frames lie, its trim, and the cut the play loop
// applies. Seek writes Pending under DecodeLock; the play loop takes it over when it answers the seek.
struct Mp3State final : ModuleState {
    Mp3SeekIndex Index;
    Mp3Trim Trim;
    Mp3Cut Pending;
    // The play loop's own, on the decoder thread.
    Mp3Cut Active;
    uint64_t BufferStart = 0;     // file position of the first byte of the loop's input buffer
    bool DiscardingFrame = false; // the samples a full output still holds belong to a discarded frame
    bool MusicEnded = false;      // the trimmed length has been heard
};

// The format module for MPEG audio layers I to III in local files.
namespace Mp3Source {
// The file looks like MPEG audio: an ID3v2 tag, two consecutive matching frames in its first 4096
// bytes, or MPEG audio in a RIFF file.
bool Probe(const std::u16string& path);
bool ProbeBytes(std::span<const uint8_t> head);

// Length and format from the first frames and a Xing, "Info" or VBRI header, else as constant bit
// rate over the audio bytes (tags left out).
bool MeasureQuick(ByteSource& file, Mp3Measure& result);
// Length and format from a walk over every frame header.
bool MeasureExact(ByteSource& file, Mp3Measure& result);

bool Open(DecodeContext& context, const std::u16string& path);
bool Measure(DecodeContext& context);
bool Seek(DecodeContext& context, int32_t ms);
// Positions the file and the cut for the music's sample frame target (Pending); false when the file
// holds no such frame.
bool PlaceCut(DecodeContext& context, Mp3State& state, uint32_t target);
// Decodes whole frames of the input into the engine's output buffers; consumed is the count of leading
// bytes used up. 1 when more input is needed, 0 on a stop or a seek.
int32_t DecodeBuffer(DecodeContext& context, std::span<const uint8_t> input, uint32_t* consumed);
int32_t PlayFile(DecodeContext& context);
// A network stream: a run of consistent frame headers in the chunk (FormatInfo from the first).
bool DetectStream(std::span<const uint8_t> chunk, FormatInfo& detected);
// The stream loop from the detection chunk on; it ends through Finish.
void PlayStream(StreamContext& context, std::span<const uint8_t> chunk);
void Rewind(DecodeContext& context);
void Close(DecodeContext& context);
bool GetTrackInfo(DecodeContext& context, TrackInfo& info);
// The ID3 tags of a file the probe accepts.
bool ReadTagsForPath(const std::u16string& path, TrackInfo& info);
} // namespace Mp3Source

} // namespace zeplo
