#include "OpusStreams.h"

#include <opus/opus_multistream.h>
#include <opus/opusfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zeplo::plugin {

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kMaxPacketFrames = kRate * 120 / 1000; // the longest Opus packet

int16_t ToSample(float value) {
    // Rounded to the nearest step, the way libopusfile's undithered output is.
    const float scaled = std::nearbyint(value * 32768.0F);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0F, 32767.0F));
}

} // namespace

OpusStreamDecoder::OpusStreamDecoder() = default;

OpusStreamDecoder::~OpusStreamDecoder() {
    Close();
}

bool OpusStreamDecoder::Open(const uint8_t* data, uint32_t bytes) {
    Close();
    ogg_sync_init(&sync_);
    open_ = true;
    char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes));
    std::memcpy(buffer, data, bytes);
    ogg_sync_wrote(&sync_, static_cast<long>(bytes));
    // The stream must begin with the identification header of an Opus link.
    ogg_page page;
    int got;
    while ((got = ogg_sync_pageout(&sync_, &page)) < 0) {
        // bytes before the first page are passed over
    }
    ogg_packet head;
    if (got != 1 || !ogg_page_bos(&page) || ogg_stream_init(&stream_, ogg_page_serialno(&page)) != 0) {
        Close();
        return false;
    }
    streamInit_ = true;
    if (ogg_stream_pagein(&stream_, &page) != 0 || ogg_stream_packetout(&stream_, &head) != 1 ||
        !StartLink(head)) {
        Close();
        return false;
    }
    channels_ = linkChannels_;
    return true;
}

void OpusStreamDecoder::Close() {
    if (decoder_) {
        opus_multistream_decoder_destroy(decoder_);
        decoder_ = nullptr;
    }
    if (streamInit_) {
        ogg_stream_clear(&stream_);
        streamInit_ = false;
    }
    if (open_) {
        ogg_sync_clear(&sync_);
        open_ = false;
    }
    channels_ = linkChannels_ = 0;
    linkPackets_ = 0;
    preSkip_ = 0;
    lastGranule_ = -1;
    held_ = 0;
    pending_.Clear();
}

bool OpusStreamDecoder::StartLink(const ogg_packet& packet) {
    OpusHead head;
    if (opus_head_parse(&head, packet.packet, static_cast<size_t>(packet.bytes)) != 0 ||
        head.channel_count > 2) {
        return false; // a link of another codec, or one of more channels than the output takes
    }
    if (decoder_) {
        opus_multistream_decoder_destroy(decoder_);
    }
    int error = 0;
    decoder_ = opus_multistream_decoder_create(kRate, head.channel_count, head.stream_count,
                                               head.coupled_count, head.mapping, &error);
    if (!decoder_ || error != OPUS_OK ||
        opus_multistream_decoder_ctl(decoder_, OPUS_SET_GAIN(head.output_gain)) != OPUS_OK) {
        return false;
    }
    linkChannels_ = head.channel_count;
    linkPackets_ = 1;
    preSkip_ = head.pre_skip;
    lastGranule_ = -1;
    return true;
}

bool OpusStreamDecoder::DecodeAudio(const ogg_packet& packet) {
    decoded_.resize(static_cast<size_t>(kMaxPacketFrames) * static_cast<size_t>(linkChannels_));
    int frames = opus_multistream_decode_float(decoder_, packet.packet, static_cast<opus_int32>(packet.bytes),
                                               decoded_.data(), kMaxPacketFrames, 0);
    if (frames < 0) {
        // A damaged packet: the decoder conceals the gap it leaves, as for a lost one.
        const int lost =
            opus_packet_get_nb_samples(packet.packet, static_cast<opus_int32>(packet.bytes), kRate);
        frames = lost > 0 ? opus_multistream_decode_float(decoder_, nullptr, 0, decoded_.data(),
                                                          std::min(lost, kMaxPacketFrames), 0)
                          : 0;
        frames = std::max(frames, 0);
    }
    const auto skip = std::min<uint32_t>(preSkip_, static_cast<uint32_t>(frames));
    preSkip_ -= skip;
    const size_t kept = static_cast<size_t>(frames) - skip;
    int16_t* out = pending_.Extend(kept * static_cast<size_t>(channels_));
    const float* in = decoded_.data() + static_cast<size_t>(skip) * static_cast<size_t>(linkChannels_);
    for (size_t i = 0; i < kept; ++i) {
        if (linkChannels_ == channels_) {
            for (int32_t c = 0; c < channels_; ++c) {
                out[i * channels_ + c] = ToSample(in[i * channels_ + c]);
            }
        } else if (channels_ == 2) { // a mono link in a stereo stream
            out[i * 2] = out[i * 2 + 1] = ToSample(in[i]);
        } else { // a stereo link in a mono stream
            out[i] = ToSample((in[i * 2] + in[i * 2 + 1]) * 0.5F);
        }
    }
    pending_.Commit(kept * static_cast<size_t>(channels_));
    return true;
}

bool OpusStreamDecoder::DecodePage(ogg_page& page) {
    if (ogg_page_bos(&page)) {
        // The next link of a chained stream (a new track on a station) begins.
        ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page));
        linkPackets_ = 0;
    } else if (ogg_page_serialno(&page) != stream_.serialno) {
        return true; // a stream multiplexed beside ours
    }
    if (ogg_stream_pagein(&stream_, &page) != 0) {
        return true;
    }
    const size_t before = pending_.Samples();
    int64_t decodedFrames = 0; // the preskipped ones included, as the granule position counts them
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(&stream_, &packet)) != 0;) {
        if (got < 0) {
            continue; // a gap in the page sequence
        }
        if (linkPackets_ == 0) {
            if (!StartLink(packet)) {
                return false;
            }
            continue;
        }
        if (++linkPackets_ == 2) {
            continue; // the comment header
        }
        const int frames =
            opus_packet_get_nb_samples(packet.packet, static_cast<opus_int32>(packet.bytes), kRate);
        decodedFrames += std::max(frames, 0);
        DecodeAudio(packet);
    }
    const int64_t granule = ogg_page_granulepos(&page);
    if (granule >= 0 && decodedFrames > 0) {
        // The last page of a link may end inside its last packet: the granule position says where.
        if (ogg_page_eos(&page)) {
            const int64_t start = lastGranule_ >= 0 ? lastGranule_ : (granule < decodedFrames ? 0 : -1);
            if (start >= 0 && granule - start < decodedFrames) {
                const size_t added = pending_.Samples() - before;
                pending_.DropBack(std::min<size_t>(static_cast<size_t>(decodedFrames - (granule - start)) *
                                                       static_cast<size_t>(channels_),
                                                   added));
            }
        }
        lastGranule_ = granule;
    }
    return true;
}

OpusStreamDecoder::Result OpusStreamDecoder::Decode(const uint8_t* input, uint32_t inputBytes,
                                                    uint32_t* consumed, uint8_t* output, uint32_t capacity,
                                                    uint32_t* written) {
    *consumed = 0;
    *written = 0;
    if (!open_ || channels_ == 0) {
        return Result::Error;
    }
    const uint32_t start = std::min(held_, inputBytes);
    if (inputBytes > start) {
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(inputBytes - start));
        std::memcpy(buffer, input + start, inputBytes - start);
        ogg_sync_wrote(&sync_, static_cast<long>(inputBytes - start));
    }
    ogg_page page;
    for (int got; (got = ogg_sync_pageout(&sync_, &page)) != 0;) {
        if (got > 0 && !DecodePage(page)) {
            return Result::Error;
        }
    }
    *written = pending_.Take(output, capacity, static_cast<uint32_t>(channels_));
    // The engine ends a stream once it has no more to read and a call takes all of its input (or
    // none), so what is decoded and not yet handed out keeps a byte of input back for each buffer it
    // still fills: the end of the stream still drains it.
    const uint32_t frameBytes = static_cast<uint32_t>(channels_) * 2;
    const uint32_t perCall = std::max(capacity / frameBytes * frameBytes, frameBytes);
    const size_t calls = (pending_.Samples() * 2 + perCall - 1) / perCall;
    held_ = inputBytes == 0 ? 0 : static_cast<uint32_t>(std::min<size_t>(calls, inputBytes - 1));
    *consumed = inputBytes - held_;
    return Result::More;
}

} // namespace zeplo::plugin
