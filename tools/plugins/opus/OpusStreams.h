#pragma once
// Ogg Opus network streams: the engine hands over the stream a few kilobytes at a time and takes one
// output buffer per call, so the decoder works on whole Ogg pages as they complete (libopusfile reads
// from a source it pulls and would take a pause in the data for the end).
#include <ogg/ogg.h>

#include <cstdint>
#include <vector>

#include "../common/PendingPcm.h"

struct OpusMSDecoder;

namespace zeplo::plugin {

class OpusStreamDecoder {
public:
    enum class Result { More, Error };

    OpusStreamDecoder();
    ~OpusStreamDecoder();
    OpusStreamDecoder(const OpusStreamDecoder&) = delete;
    OpusStreamDecoder& operator=(const OpusStreamDecoder&) = delete;

    // The first bytes of a stream: true when they begin an Ogg Opus stream of one or two channels.
    // The bytes are kept: they are decoded with what follows.
    bool Open(const uint8_t* data, uint32_t bytes);
    void Close();
    int32_t Channels() const { return channels_; }

    // One step of the engine's stream loop: takes new input, decodes the pages it completes and fills
    // output with at most capacity bytes. *consumed tells the engine how much input it may drop.
    Result Decode(const uint8_t* input, uint32_t inputBytes, uint32_t* consumed, uint8_t* output,
                  uint32_t capacity, uint32_t* written);

private:
    bool StartLink(const ogg_packet& head);
    bool DecodePage(ogg_page& page);
    bool DecodeAudio(const ogg_packet& packet);

    ogg_sync_state sync_{};
    ogg_stream_state stream_{};
    bool open_ = false;
    bool streamInit_ = false;
    OpusMSDecoder* decoder_ = nullptr;
    int32_t channels_ = 0;     // what the engine's output was opened with
    int32_t linkChannels_ = 0; // what the current link decodes to
    int64_t linkPackets_ = 0;  // packets of the current link so far: the two headers, then audio
    uint32_t preSkip_ = 0;     // frames still to drop at the start of the link
    int64_t lastGranule_ = -1; // of the link's last audio page, -1 before the first
    uint32_t held_ = 0;        // bytes at the front of the engine's input that are taken already
    std::vector<float> decoded_;
    PendingPcm pending_;
};

} // namespace zeplo::plugin
