#pragma once
#include <cstdint>
#include <vector>

#include "core/EngineTypes.h"

namespace zeplo {

class ByteSource;

// Where the frames of an MPEG audio file lie, so that a seek lands on the frame that holds its target.
// Tags in front (an ID3v2 tag with a cover can be larger than the audio) are not audio.
class Mp3SeekIndex {
public:
    uint64_t AudioStart = 0; // file position of the first frame (a Xing, Info or VBRI frame included)
    uint64_t AudioBytes = 0; // from the first frame to the end, less a trailing ID3v1 tag
    uint64_t FirstMusic = 0; // file position of the first frame of music: behind such a header frame
    // Frames differ in size (a Xing or VBRI header says so, or the frames were all walked at open):
    // positions come from a walk over the frame headers, else from the constant rate.
    bool Walk = false;

    // The file position of frame number frame (0 is the one at FirstMusic) of the stream whose first
    // music frame format describes; false when the file holds fewer frames. A walk goes over the
    // headers in 64 KB reads and keeps what it found for the next seek; past its first frames a
    // constant-rate file is reckoned from its bit rate and padding, and the sync search settles on the
    // header there.
    bool FrameStart(ByteSource& file, const FormatInfo& format, uint32_t frame, uint64_t& position);

private:
    bool WalkTo(ByteSource& file, const FormatInfo& format, uint32_t frame);

    std::vector<uint64_t> walked_; // the frames found so far, in order
    uint64_t next_ = 0;            // where the walk goes on; 0 before it starts
    bool ended_ = false;           // the walk reached the end of the audio
};

} // namespace zeplo
