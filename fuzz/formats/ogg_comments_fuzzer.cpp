// Vorbis comments as they arrive in a file: the input is the body of a comment packet (behind its
// type byte and "vorbis"), unpacked by Tremor after a fixed identification packet, then mapped into a
// TrackInfo. Fed as a packet, since page checksums would stop almost every mutation of a whole file.
#include <tremor/ivorbiscodec.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/OggSource.h"

namespace {

// 44.1 kHz stereo, block sizes 256 and 2048, framing bit set.
constexpr uint8_t kIdentification[30] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x44, 0xAC, 0,
                                         0, 0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0,    0xB8, 1};

bool HeaderIn(vorbis_info& info, vorbis_comment& comment, uint8_t* bytes, size_t size, long number) {
    ogg_packet packet{};
    packet.packet = bytes;
    packet.bytes = static_cast<long>(size);
    packet.b_o_s = number == 0 ? 1 : 0;
    packet.packetno = number;
    return vorbis_synthesis_headerin(&info, &comment, &packet) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zeplo;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    std::vector<uint8_t> identification(kIdentification, kIdentification + sizeof(kIdentification));
    std::vector<uint8_t> packet = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    packet.insert(packet.end(), data, data + size);
    if (HeaderIn(info, comment, identification.data(), identification.size(), 0) &&
        HeaderIn(info, comment, packet.data(), packet.size(), 1)) {
        OggComments slots{};
        OggSource::ParseComments(comment.user_comments, comment.comment_lengths, comment.comments, &slots);
        TrackInfo track{};
        OggSource::CommentsToTrackInfo(slots, track);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return 0;
}
