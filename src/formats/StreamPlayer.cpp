// The network stream routine: connection, prebuffer, format detection and reconnection.
#include "formats/StreamPlayer.h"

#include <array>
#include <string>

#include "formats/Id3Tags.h"
#include "formats/Mp3Source.h"
#include "formats/OggStream.h"
#include "platform/thread/Tick.h"

namespace zeplo {

namespace {

constexpr size_t kTextLimit = 260;

std::u16string TextOf(const char16_t* text) {
    std::u16string out;
    for (int32_t i = 0; i < TrackInfo::TextCapacity && text[i] != 0; ++i) {
        out.push_back(text[i]);
    }
    return out;
}

StreamContext::StreamKind Detect(StreamContext& context, std::span<const uint8_t> chunk) {
    if (Mp3Source::DetectStream(chunk, context.DetectedFormat)) {
        return StreamContext::StreamKind::Mp3;
    }
    if (OggStream::DetectStream(context, chunk)) {
        return StreamContext::StreamKind::OggVorbis;
    }
    if (context.OpenPluginStream(chunk)) {
        return StreamContext::StreamKind::Plugin;
    }
    return StreamContext::StreamKind::None;
}

} // namespace

namespace StreamPlayer {

void Fail(StreamContext& context, StreamContext::StreamFailure failure) {
    context.LastStreamFailure.store(failure);
    context.Finish(false, true);
}

void Run(StreamContext& context) {
    context.LastStreamFailure.store(StreamContext::StreamFailure::None);
    context.StreamStatus.store(StreamState::Connecting);
    context.PostStatus(PlayerStatus::Starting, 0);
    // A stop before the connection ends the thread as a stop before a file's start-up does (Start
    // would clear the reader's stop flag and connect regardless).
    if (context.StopRequested.load() != 0) {
        Fail(context, StreamContext::StreamFailure::None);
        return;
    }
    if (!context.Stream.Start()) {
        Fail(context, StreamContext::StreamFailure::Connect);
        return;
    }
    context.StreamStatus.store(StreamState::Buffering);
    if (!context.WaitForStreamFill(context.Stream.PrebufferBlocks())) {
        Fail(context, context.StopRequested.load() != 0 ? StreamContext::StreamFailure::None
                                                        : StreamContext::StreamFailure::Connect);
        return;
    }
    std::array<uint8_t, kChunkBytes> chunk{};
    uint32_t length = 0;
    StreamContext::StreamKind kind = StreamContext::StreamKind::None;
    const uint32_t detection = TickCount();
    for (uint32_t tries = 0; tries < context.Stream.PrebufferBlocks(); ++tries) {
        // Past the prebuffer, chunks that are still to come are waited for another 2 s at most: a
        // stream whose format is not known by then is refused now rather than after many seconds of
        // a low-rate station.
        if (tries > 0 && TickCount() - detection >= kStreamPrebufferMs &&
            context.Stream.FilledCount() * kStreamBlockBytes < kChunkBytes) {
            break;
        }
        // A stream that ends inside the detection still has its last bytes looked at.
        const bool more = context.Stream.Read(chunk.data(), kChunkBytes, &length);
        if (length == 0) {
            Fail(context, StreamContext::StreamFailure::Connect);
            return;
        }
        TitleFromId3(context, {chunk.data(), length});
        kind = Detect(context, {chunk.data(), length});
        if (kind != StreamContext::StreamKind::None || !more) {
            break;
        }
    }
    context.DetectedKind.store(kind);
    // Nothing recognised in the whole prebuffer: there is no format to open the output with, and
    // the listener is better told so than shown an output error.
    if (kind == StreamContext::StreamKind::None) {
        Fail(context, StreamContext::StreamFailure::UnknownFormat);
        return;
    }
    if (!context.StartOutput()) {
        Fail(context, StreamContext::StreamFailure::Output);
        return;
    }
    context.StreamStatus.store(StreamState::Receiving);
    context.PostStatus(PlayerStatus::Playing, 0);
    switch (kind) {
    case StreamContext::StreamKind::OggVorbis:
        OggStream::PlayStream(context, {chunk.data(), length});
        break;
    case StreamContext::StreamKind::Plugin:
        context.PlayPluginStream();
        break;
    default:
        Mp3Source::PlayStream(context, {chunk.data(), length});
        break;
    }
}

bool Reconnect(StreamContext& context) {
    if (context.Stream.EndOfStream()) {
        context.Finish(true, false);
        return false;
    }
    if (!context.Stream.IsIcy()) {
        // A plain HTTP answer (a file, not a station) would start again from its beginning: what came
        // is played out, and a connection that broke off is reported.
        const bool broken = !context.Stream.Connected();
        if (broken) {
            context.LastStreamFailure.store(StreamContext::StreamFailure::Lost);
        }
        context.Finish(true, broken);
        return false;
    }
    const PlayerStatus before = context.GetStatus();
    const std::string broke = context.Stream.FailureText();
    context.StreamStatus.store(StreamState::Connecting);
    context.PostStatus(PlayerStatus::Starting, 0);
    context.Stream.Stop();
    // Start clears the reader's stop flag: a stop request that came first must not be lost in a
    // connection attempt that may take its whole 15 s.
    if (context.StopRequested.load() != 0) {
        context.Finish(false, false);
        return false;
    }
    // The listener is told both why the stream broke off and why it could not be taken up again.
    const auto lost = [&] {
        const std::string again = context.Stream.FailureText();
        context.Stream.SetFailureText((broke.empty() ? "the stream broke off" : broke) +
                                      (again.empty() ? "" : "; connecting again: " + again));
        Fail(context, StreamContext::StreamFailure::Lost);
        return false;
    };
    if (!context.Stream.Start()) {
        return lost();
    }
    context.StreamStatus.store(StreamState::Buffering);
    if (!context.WaitForStreamFill(context.Stream.PrebufferBlocks())) {
        if (context.StopRequested.load() != 0) {
            Fail(context, StreamContext::StreamFailure::None);
            return false;
        }
        return lost();
    }
    context.StreamStatus.store(StreamState::Receiving);
    // Another operation may have set a status of its own meanwhile; that one stands.
    const PlayerStatus now = context.GetStatus();
    context.PostStatus(now == PlayerStatus::Starting ? before : now, 0);
    return true;
}

std::u16string StationNameFromId3(std::span<const uint8_t> chunk) {
    TrackInfo info{};
    if (!ParseId3v2(chunk, info)) {
        return {};
    }
    const std::u16string artist = TextOf(info.Artist);
    const std::u16string title = TextOf(info.Title);
    if (!artist.empty() && !title.empty() && artist.size() + title.size() + 3 < kTextLimit) {
        return artist + u" - " + title;
    }
    return title.substr(0, kTextLimit - 1);
}

void TitleFromId3(StreamContext& context, std::span<const uint8_t> chunk) {
    const std::u16string text = StationNameFromId3(chunk);
    if (!text.empty()) {
        context.Stream.SetNameIfEmpty(text);
    }
}

WaitResult WaitForData(StreamContext& context) {
    while (context.Stream.FilledCount() < 2) {
        // Nothing more is coming for now: an output still held for its prebuffer would never run dry
        // and the wait would never end, so it plays what it has.
        context.ReleasePrebuffer();
        if (context.StopRequested.load() != 0) {
            context.Finish(false, false);
            return WaitResult::Ended;
        }
        const bool broken = !context.Stream.Connected();
        if (broken && context.Stream.EndOfStream()) {
            return WaitResult::Data; // the server ended the stream: the last bytes are read and played
        }
        if (broken || context.OutputRanDry()) {
            if (!Reconnect(context)) {
                return WaitResult::Ended;
            }
            context.PauseForPrebuffer();
            return WaitResult::Reconnected;
        }
        SleepMs(1);
    }
    return WaitResult::Data;
}

} // namespace StreamPlayer

} // namespace zeplo
