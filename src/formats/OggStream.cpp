// Ogg Vorbis network streams: Tremor's framing and synthesis driven by the bytes as they arrive.
#include "formats/OggStream.h"

#include <tremor/ivorbiscodec.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/StreamContext.h"
#include "formats/StreamPlayer.h"

namespace zeplo {

// Tremor's state of one stream; which parts are live is tracked so that every exit clears exactly those.
struct OggStreamCodec {
    // Lives as long as the decoder, across logical streams: when one ends, the first pages of the
    // next may already be buffered here.
    ogg_sync_state Sync{};
    ogg_stream_state Stream{};
    ogg_page Page{};
    ogg_packet Packet{};
    vorbis_info Info{};
    vorbis_comment Comment{};
    vorbis_dsp_state Dsp{};
    vorbis_block Block{};
    // StreamLive covers Stream, Comment and Info, which are set up and cleared together;
    // SynthesisLive covers Dsp and Block, which exist only once all three Vorbis headers are read.
    bool StreamLive = false;
    bool SynthesisLive = false;
};

namespace {

// Tremor's fixed-point samples carry nine bits more than 16-bit output: 512 becomes 1, and
// 16777216 becomes 32768, which the clamp holds at 32767 instead of letting it wrap to -32768.
int16_t ToSample(ogg_int32_t value) {
    return static_cast<int16_t>(std::clamp<ogg_int32_t>(value >> 9, -32768, 32767));
}

std::u16string TextOf(const char16_t* text) {
    std::u16string out;
    for (int32_t i = 0; i < OggComments::kCapacity && text[i] != 0; ++i) {
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

OggStreamDecoder::OggStreamDecoder() : codec_(std::make_unique<OggStreamCodec>()) {
    ogg_sync_init(&codec_->Sync);
}

OggStreamDecoder::~OggStreamDecoder() {
    EndLogicalStream();
    ogg_sync_clear(&codec_->Sync);
}

int32_t OggStreamDecoder::Channels() const {
    return codec_->StreamLive ? codec_->Info.channels : 0;
}

int32_t OggStreamDecoder::SampleRate() const {
    return codec_->StreamLive ? static_cast<int32_t>(codec_->Info.rate) : 0;
}

int32_t OggStreamDecoder::NominalBitrate() const {
    return codec_->StreamLive ? static_cast<int32_t>(codec_->Info.bitrate_nominal / 1000) : 0;
}

// The window is a piece of the sync layer's own buffer, valid only until the next ogg_sync_buffer
// call, which may move it. WindowCount is first the room offered; the caller overwrites it with
// the bytes it really read, and 0 means that no window is out.
void OggStreamDecoder::RequestWindow() {
    window_ = reinterpret_cast<uint8_t*>(ogg_sync_buffer(&codec_->Sync, kWindowBytes));
    WindowCount = window_ != nullptr ? kWindowBytes : 0;
}

// True as soon as the first header is accepted; the comment and setup headers may still be
// incomplete, and Decode then goes on with them.
bool OggStreamDecoder::Begin(std::span<const uint8_t> chunk) {
    if (chunk.size() > kWindowBytes) {
        return false;
    }
    RequestWindow();
    if (window_ == nullptr) {
        return false;
    }
    std::memcpy(window_, chunk.data(), chunk.size());
    ogg_sync_wrote(&codec_->Sync, static_cast<long>(chunk.size()));
    // These bytes are already reported to the sync layer; a count left here would make Decode
    // report them a second time.
    WindowCount = 0;
    // ogg_sync_pageout gives 1 only for a whole page at the current position, so a chunk that
    // starts in the middle of a page is refused, as is one too short for its first page.
    if (ogg_sync_pageout(&codec_->Sync, &codec_->Page) != 1 || !StartLogicalStream()) {
        return false;
    }
    if (ReadHeaders() < 0) {
        return false;
    }
    RequestWindow();
    return true;
}

// Expects the first page of the logical stream in Page. headers_ counts the headers after the
// identification header, which is read here: 0 now, 2 when complete, -1 after a failure.
bool OggStreamDecoder::StartLogicalStream() {
    OggStreamCodec& c = *codec_;
    ogg_stream_init(&c.Stream, ogg_page_serialno(&c.Page));
    vorbis_info_init(&c.Info);
    vorbis_comment_init(&c.Comment);
    // Set before the header is checked, so that EndLogicalStream also clears a stream refused
    // below.
    c.StreamLive = true;
    headers_ = 0;
    if (ogg_stream_pagein(&c.Stream, &c.Page) != 0 || ogg_stream_packetout(&c.Stream, &c.Packet) != 1 ||
        vorbis_synthesis_headerin(&c.Info, &c.Comment, &c.Packet) != 0) {
        headers_ = -1;
        return false;
    }
    return true;
}

// Goes by the live flags, so a repeated call clears nothing twice. The synthesis goes first
// because Dsp refers to Info. Sync is left alone, with whatever it holds of a following stream.
void OggStreamDecoder::EndLogicalStream() {
    OggStreamCodec& c = *codec_;
    if (c.SynthesisLive) {
        vorbis_block_clear(&c.Block);
        vorbis_dsp_clear(&c.Dsp);
        c.SynthesisLive = false;
    }
    if (c.StreamLive) {
        ogg_stream_clear(&c.Stream);
        vorbis_comment_clear(&c.Comment);
        vorbis_info_clear(&c.Info);
        c.StreamLive = false;
    }
    headers_ = 0;
    lastPageEos_ = false;
}

// 1 with all headers read, 0 when more data is needed, -1 on an error.
int32_t OggStreamDecoder::ReadHeaders() {
    OggStreamCodec& c = *codec_;
    // Packets are taken before another page is asked for. When the data runs out, headers_ keeps
    // its count and the next call resumes there; with both headers in, the loop is skipped.
    while (headers_ >= 0 && headers_ < 2) {
        const int packet = ogg_stream_packetout(&c.Stream, &c.Packet);
        if (packet == 1) {
            if (vorbis_synthesis_headerin(&c.Info, &c.Comment, &c.Packet) != 0) {
                headers_ = -1;
            } else {
                ++headers_;
            }
            continue;
        }
        // A gap is fatal here, unlike in the audio packets: without a complete setup header
        // nothing can be decoded.
        if (packet < 0) {
            headers_ = -1;
            break;
        }
        const int page = ogg_sync_pageout(&c.Sync, &c.Page);
        if (page == 0) {
            return 0;
        }
        if (page < 0) {
            return -1;
        }
        ogg_stream_pagein(&c.Stream, &c.Page);
        lastPageEos_ = ogg_page_eos(&c.Page) != 0;
    }
    if (headers_ < 0) {
        return -1;
    }
    // Runs once per logical stream, though Decode comes through here on each call with audio. The
    // comments are complete by now, so they are offered to TakeNewComments.
    if (!c.SynthesisLive) {
        if (vorbis_synthesis_init(&c.Dsp, &c.Info) != 0) {
            headers_ = -1;
            return -1;
        }
        vorbis_block_init(&c.Dsp, &c.Block);
        c.SynthesisLive = true;
        newComments_ = true;
    }
    return 1;
}

// Moves decoded audio to the output, advancing the caller's span and adding to *produced. False
// means that some is left: with 1000 stereo frames pending and 2048 bytes of room, 512 frames are
// written and 488 wait.
bool OggStreamDecoder::WritePending(std::span<uint8_t>& output, uint32_t* produced) {
    OggStreamCodec& c = *codec_;
    if (!c.SynthesisLive) {
        return true;
    }
    ogg_int32_t** pcm = nullptr;
    const int frames = vorbis_synthesis_pcmout(&c.Dsp, &pcm);
    if (frames <= 0) {
        return true;
    }
    const auto channels = static_cast<size_t>(c.Info.channels);
    const size_t frameBytes = channels * 2;
    // What does not fit waits in the synthesis for the next buffer, so nothing is decoded twice.
    const size_t fit = std::min(static_cast<size_t>(frames), output.size() / frameBytes);
    auto* out = reinterpret_cast<int16_t*>(output.data());
    for (size_t i = 0; i < fit; ++i) {
        for (size_t ch = 0; ch < channels; ++ch) {
            *out++ = ToSample(pcm[ch][i]);
        }
    }
    // Only the frames copied are marked as read; the rest come back from the next
    // vorbis_synthesis_pcmout.
    vorbis_synthesis_read(&c.Dsp, static_cast<int>(fit));
    *produced += static_cast<uint32_t>(fit * frameBytes);
    output = output.subspan(fit * frameBytes);
    return fit == static_cast<size_t>(frames);
}

// A packet the synthesis refuses adds no audio, and decoding goes on with the next one.
bool OggStreamDecoder::Synthesize() {
    OggStreamCodec& c = *codec_;
    if (vorbis_synthesis(&c.Block, &c.Packet) == 0) {
        vorbis_synthesis_blockin(&c.Dsp, &c.Block);
    }
    return true;
}

// Works until the output is full or the buffered pages run out. kMoreData comes with a new window
// and possibly with some audio; kOutputFull comes without a window, so the caller calls again with
// fresh output before reading more.
int32_t OggStreamDecoder::Decode(std::span<uint8_t> output, uint32_t* produced) {
    OggStreamCodec& c = *codec_;
    *produced = 0;
    // What the caller read into the window belongs to the sync layer whatever happens next.
    if (WindowCount != 0) {
        ogg_sync_wrote(&c.Sync, WindowCount);
        WindowCount = 0;
    }
    // Audio left from the previous call goes out first, ahead of any newer packet.
    if (!WritePending(output, produced)) {
        return kOutputFull;
    }
    if (ended_) {
        // A chained stream: the next logical stream starts with its own headers.
        const int page = ogg_sync_pageout(&c.Sync, &c.Page);
        if (page < 0) {
            return kError;
        }
        if (page == 0) {
            RequestWindow();
            return kMoreData;
        }
        if (!StartLogicalStream()) {
            return kError;
        }
        ended_ = false;
        if (ReadHeaders() < 0) {
            return kError;
        }
        RequestWindow();
        // Returns even when all headers are read, which lets PlayStream announce the new title
        // before this stream's audio is decoded.
        return kMoreData;
    }
    const int32_t headers = ReadHeaders();
    if (headers < 0) {
        return kError;
    }
    if (headers == 0) {
        RequestWindow();
        return kMoreData;
    }
    for (;;) {
        const int packet = ogg_stream_packetout(&c.Stream, &c.Packet);
        if (packet < 0) {
            continue; // a gap in the stream: go on with the next packet
        }
        if (packet == 0) {
            // The end counts only once the last page's packets are used up. No audio is lost by
            // it, as the loop comes round only after WritePending has emptied the synthesis.
            if (lastPageEos_) {
                break;
            }
            const int page = ogg_sync_pageout(&c.Sync, &c.Page);
            if (page == 0) {
                RequestWindow();
                return kMoreData;
            }
            if (page < 0) {
                // The failure sticks: ReadHeaders answers -1 on the next call too.
                headers_ = -1;
                return kError;
            }
            ogg_stream_pagein(&c.Stream, &c.Page);
            lastPageEos_ = ogg_page_eos(&c.Page) != 0;
            continue;
        }
        Synthesize();
        if (!WritePending(output, produced)) {
            return kOutputFull;
        }
    }
    // The logical stream ended; a chained one may follow.
    EndLogicalStream();
    ended_ = true;
    RequestWindow();
    return kMoreData;
}

// Gives the comments of each logical stream once.
bool OggStreamDecoder::TakeNewComments(OggComments& out) {
    if (!newComments_ || !codec_->StreamLive) {
        return false;
    }
    newComments_ = false;
    // ParseComments writes only the slots whose keys occur, so the others must be emptied first.
    out = OggComments{};
    OggSource::ParseComments(codec_->Comment.user_comments, codec_->Comment.comment_lengths,
                             codec_->Comment.comments, &out);
    return true;
}

namespace OggStream {

namespace {

// Without a title nothing is announced, even if an artist is given; without an artist the title
// stands alone.
void AnnounceTitle(StreamContext& context, OggStreamDecoder& decoder) {
    OggComments comments;
    if (!decoder.TakeNewComments(comments) || comments.Title[0] == 0) {
        return;
    }
    const std::u16string title = TextOf(comments.Title);
    const std::u16string artist = TextOf(comments.Artist);
    context.AnnounceStreamTitle(artist.empty() ? title : artist + u" - " + title);
}

} // namespace

// On success the context owns a decoder that has already taken in the chunk; on failure the
// context is unchanged.
bool DetectStream(StreamContext& context, std::span<const uint8_t> chunk) {
    auto decoder = std::make_unique<OggStreamDecoder>();
    if (!decoder->Begin(chunk)) {
        return false;
    }
    // The output plays one or two channels.
    const int32_t channels = decoder->Channels();
    if (decoder->SampleRate() <= 0 || channels < 1 || channels > 2) {
        return false;
    }
    context.DetectedFormat = {};
    context.DetectedFormat.Channels = channels;
    context.DetectedFormat.SampleRate = decoder->SampleRate();
    context.DetectedFormat.Bitrate = decoder->NominalBitrate();
    context.State = std::move(decoder);
    return true;
}

// The chunk is only checked for size: DetectStream has already fed its bytes to the decoder in the
// context's State.
void PlayStream(StreamContext& context, std::span<const uint8_t> chunk) {
    if (chunk.size() < OggStreamDecoder::kWindowBytes) {
        context.Finish(false, true);
        return;
    }
    std::array<uint8_t, OggStreamDecoder::kWindowBytes> fresh{};
    for (;;) {
        // Fetched anew each round, because a reconnect replaces the decoder.
        auto* decoder = context.StateAs<OggStreamDecoder>();
        if (decoder == nullptr) {
            context.Finish(false, true);
            return;
        }
        AnnounceTitle(context, *decoder);
        if (context.StopRequested.load() != 0) {
            context.Finish(false, false);
            return;
        }
        const StreamPlayer::WaitResult wait = StreamPlayer::WaitForData(context);
        if (wait == StreamPlayer::WaitResult::Ended) {
            return;
        }
        if (wait == StreamPlayer::WaitResult::Reconnected) {
            // A new connection starts with the stream's headers: detect afresh.
            uint32_t got = 0;
            context.Stream.Read(fresh.data(), static_cast<uint32_t>(fresh.size()), &got);
            // Drops the old decoder with any half-received page; the decoder pointer is dead from
            // here on, hence the continue below.
            context.State.reset();
            if (got == 0 || !DetectStream(context, {fresh.data(), got})) {
                context.Finish(true, false);
                return;
            }
            continue;
        }
        bool more = true;
        // No window is out after kOutputFull: the read is skipped and Decode goes on with what it
        // holds.
        if (decoder->WindowCount != 0) {
            uint32_t got = 0;
            more = context.Stream.Read(decoder->WindowData(), decoder->WindowCount, &got);
            decoder->WindowCount = got;
            // Only the station's own close ends the playback; a connection that broke off is taken up
            // again by the wait above.
            more = more || !context.Stream.EndOfStream();
            if (got == 0) {
                // WindowCount is 0 now, so the next round goes to Decode without reading, and
                // Decode offers a window again when it needs data.
                if (more) {
                    continue;
                }
                break;
            }
        }
        if (!context.Cursor.HasBuffer()) {
            context.TakeBuffer();
            if (!context.Cursor.HasBuffer()) {
                context.Finish(false, context.StopRequested.load() == 0);
                return;
            }
        }
        const std::span<uint8_t> free = context.Cursor.Free();
        uint32_t produced = 0;
        const int32_t code = decoder->Decode(free, &produced);
        // Only the new bytes: earlier ones in the same buffer have had the preamp already.
        context.ApplyPreamp(free.first(produced));
        context.Cursor.Fill(produced);
        if (code == OggStreamDecoder::kError) {
            context.Finish(false, true);
            return;
        }
        // After kMoreData a partly filled buffer is kept, and the next round writes on behind its
        // last byte.
        if (code == OggStreamDecoder::kOutputFull) {
            context.QueueCurrent();
        }
        // After the stream's last read, what the sync layer still holds is decoded before the end.
        if (!more && code != OggStreamDecoder::kOutputFull) {
            break;
        }
    }
    context.Finish(true, false);
}

} // namespace OggStream

} // namespace zeplo
