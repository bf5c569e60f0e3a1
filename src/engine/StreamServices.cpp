// The engine's services to the stream routine on the decoder thread, with the decoder plug-ins as
// stream decoders: recognising the first chunk and the stream loop.
#include <array>
#include <cstring>

#include "engine/PlayerEngine.h"
#include "formats/StreamPlayer.h"

namespace zeplo {

// Holds the output while the stream buffer fills; the flag stays set so that ReleasePrebuffer,
// through EndPrebuffering, knows there is a hold to lift.
void PlayerEngine::PauseForPrebuffer() {
    Output.SetPaused(1);
    Prebuffering.store(1);
}

void PlayerEngine::AnnounceStreamTitle(const std::u16string& title) {
    {
        std::lock_guard lock(streamTitleLock_);
        // The lock covers only the stored copy, which is cut to leave room for a terminator; the
        // window is sent the uncut title after the lock is released.
        streamTitle_ = title.substr(0, kStreamTextChars - 1);
    }
    PostStreamTitle(notifyWindow_.load(), title.c_str());
}

// Offers the chunk to the stream-capable plug-ins in load order and stops at the first that
// accepts it. StreamIndex records that choice for PlayPluginStream; when none accepts, the
// detected format stays as it was.
bool PlayerEngine::OpenPluginStream(std::span<const uint8_t> chunk) {
    for (size_t i = 0; i < Plugins.Plugins.size(); ++i) {
        const DecoderPlugin& plugin = *Plugins.Plugins[i];
        ZeploPluginFormat format{};
        if (!plugin.Has(ZEPLO_CAP_STREAMS) ||
            !plugin.Descriptor->OpenStream(chunk.data(), static_cast<uint32_t>(chunk.size()), &format)) {
            continue;
        }
        // Cleared first because the plug-in supplies just three of the fields, and the rest must
        // not linger from an earlier detection.
        DetectedFormat = FormatInfo{};
        DetectedFormat.Channels = format.Channels;
        DetectedFormat.SampleRate = format.SampleRate;
        DetectedFormat.Bitrate = format.Bitrate;
        Plugins.BitsPerSample = static_cast<uint32_t>(format.BitsPerSample);
        Plugins.StreamIndex = static_cast<int32_t>(i);
        return true;
    }
    return false;
}

void PlayerEngine::PlayPluginStream() {
    DecoderPlugin* plugin = Plugins.StreamPlugin();
    if (plugin == nullptr) {
        Finish(false, true);
        return;
    }
    const bool ownEqualizer = plugin->Has(ZEPLO_CAP_EQUALIZER);
    std::array<uint8_t, StreamPlayer::kChunkBytes> input{};
    uint32_t fill = 0;
    bool more = true; // false once the stream's last bytes were read: the rest of the input is decoded
    for (;;) {
        if (StopRequested.load() != 0) {
            Finish(false, false);
            return;
        }
        if (more) {
            if (StreamPlayer::WaitForData(*this) == StreamPlayer::WaitResult::Ended) {
                return;
            }
            uint32_t got = 0;
            // New bytes go behind the undecoded rest of the last pass, which the end of the loop
            // moved to the front.
            more = Stream.Read(input.data() + fill, static_cast<uint32_t>(input.size()) - fill, &got);
            fill += got;
        }
        if (fill == 0) {
            Finish(true, false);
            return;
        }
        if (!Cursor.HasBuffer()) {
            TakeBuffer();
            if (!Cursor.HasBuffer()) {
                // Having no buffer counts as an error unless a stop was requested meanwhile.
                Finish(false, StopRequested.load() == 0);
                return;
            }
        }
        const std::span<uint8_t> free = Cursor.Free();
        ZeploWaveHeader header{};
        header.Data = free.data();
        header.BufferLength = static_cast<uint32_t>(free.size());
        uint32_t consumed = 0;
        const int32_t result = plugin->Descriptor->DecodeStream(input.data(), fill, &consumed, &header);
        if (result == ZEPLO_DECODE_ERROR) {
            Finish(false, true);
            return;
        }
        // A plug-in that claims more than it was given is held to what it was given.
        const auto bytes = static_cast<uint32_t>(std::min<size_t>(header.BytesRecorded, free.size()));
        // A pass may take input without yielding sound; the buffer is then kept for the next pass.
        if (bytes != 0) {
            if (!ownEqualizer) {
                ApplyPreamp(free.first(bytes));
            }
            Cursor.Fill(bytes);
            QueueCurrent();
        }
        // A larger count would make the unsigned fill - consumed below wrap around.
        consumed = std::min(consumed, fill);
        // Once the stream has ended, taking nothing means no progress and taking everything leaves
        // nothing to decode. With 100 bytes left and 60 consumed, the loop goes on with the
        // remaining 40.
        if (result == ZEPLO_DECODE_LAST || (!more && (consumed == 0 || consumed == fill))) {
            Finish(true, false);
            return;
        }
        std::memmove(input.data(), input.data() + consumed, fill - consumed);
        fill -= consumed;
    }
}

} // namespace zeplo
