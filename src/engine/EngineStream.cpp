// The engine's stream operations: opening a URL, the station texts, the reader's settings, and the
// release of a stream's decoding state.
#include <algorithm>

#include "engine/FormatModules.h"
#include "engine/PlayerEngine.h"
#include "engine/StreamSource.h"

namespace zeplo {

namespace {

// Reads at most capacity - 1 characters, so a field without a closing zero is not overrun: with a
// capacity of 4, "abcd" gives "abc".
std::u16string TextOf(const char16_t* text, size_t capacity) {
    std::u16string out;
    for (size_t i = 0; i + 1 < capacity && text[i] != 0; ++i) {
        out.push_back(text[i]);
    }
    return out;
}

// capacity must be at least 1, because capacity - 1 would wrap at 0. Ten characters into a
// capacity of 8 copy seven and put the zero at index 7.
void CopyText(const std::u16string& text, char16_t* out, size_t capacity) {
    const size_t length = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), length, out);
    out[length] = 0;
}

const FormatModule* StreamModule() {
    for (const FormatModule& module : FormatModules()) {
        if (module.Kind == FormatKind::Stream) {
            return &module;
        }
    }
    return nullptr;
}

} // namespace

int32_t PlayerEngine::OpenUrl(const std::u16string& url) {
    CountedLockGuard control(ControlLock);
    Close();
    // A seek left pending on the file before (a stop seeks it to its start) has no meaning for the
    // stream, whose drain it would cut short without a "stopped".
    SeekRequested.store(0);
    // Without a network the address is not even handed to the reader. On failure the method
    // returns before choosing the stream module, with the earlier source already closed.
    if (!Stream.NetworkReady() || !Stream.SetUrl(url)) {
        return 0;
    }
    module_ = StreamModule();
    Kind = FormatKind::Stream;
    StreamStatus.store(StreamState::Opened);
    return 1;
}

int32_t PlayerEngine::GetStreamInfo(char16_t* name, char16_t* genre, char16_t* url) {
    return Stream.GetInfo(name, genre, url) ? 1 : 0;
}

int32_t PlayerEngine::GetStreamTitle(char16_t* title) {
    {
        // A title found by the engine goes before the reader's own. The inner block frees the lock
        // before the reader is asked.
        std::lock_guard lock(streamTitleLock_);
        if (!streamTitle_.empty()) {
            CopyText(streamTitle_, title, kStreamTextChars);
            return 1;
        }
    }
    return Stream.GetTitle(title) ? 1 : 0;
}

int32_t PlayerEngine::SetStreamConfig(const StreamConfig& config) {
    // The signs are checked before the casts, as -1 would become 4294967295 blocks. The buffer
    // size goes first because it can be refused, and then no other setting has changed.
    if (config.BufferBlocks < 0 || config.PrebufferBlocks < 0 ||
        !Stream.SetBufferBlocks(static_cast<uint32_t>(config.BufferBlocks))) {
        return 0;
    }
    // A buffer of 20 blocks with a prebuffer of 50 gives 20; waiting for more than the buffer
    // holds could never end.
    Stream.SetPrebufferBlocks(static_cast<uint32_t>(std::min(config.BufferBlocks, config.PrebufferBlocks)));
    Stream.SetProxy(config.UseProxy != 0, TextOf(config.Proxy, StreamConfig::kTextChars));
    Stream.SetUserAgent(TextOf(config.UserAgent, StreamConfig::kTextChars));
    return 1;
}

void PlayerEngine::GetStreamConfig(StreamConfig& config) const {
    // The values are read back from the reader, so a prebuffer that was cut shows its cut size.
    config.BufferBlocks = static_cast<int32_t>(Stream.TotalBlocks());
    config.PrebufferBlocks = static_cast<int32_t>(Stream.PrebufferBlocks());
    bool useProxy = false;
    std::u16string proxy;
    Stream.GetProxy(&useProxy, &proxy);
    config.UseProxy = useProxy ? 1 : 0;
    CopyText(proxy, config.Proxy, StreamConfig::kTextChars);
    CopyText(Stream.GetUserAgent(), config.UserAgent, StreamConfig::kTextChars);
}

uint32_t PlayerEngine::GetStreamBufferFill() {
    // The comparison depends on the order of StreamState: states before Connecting count as empty.
    return GetStreamState() >= StreamState::Connecting ? Stream.FilledCount() : 0;
}

void PlayerEngine::ReleaseStreamDecoding() {
    State.reset();
    {
        std::lock_guard lock(streamTitleLock_);
        streamTitle_.clear();
    }
    // The plug-in is found through StreamIndex, so CloseStream must be called before the index is
    // reset.
    if (DecoderPlugin* plugin = Plugins.StreamPlugin()) {
        plugin->Descriptor->CloseStream();
    }
    Plugins.StreamIndex = -1;
    // File and stream plug-ins share this one value, so it is kept while a file plug-in is still
    // selected.
    if (Plugins.FileIndex < 0) {
        Plugins.BitsPerSample = 0;
    }
    DetectedKind.store(StreamKind::None);
}

namespace StreamSource {

bool Open(DecodeContext& /*context*/, const std::u16string& /*path*/) {
    return false;
}

// Streams do not play through the module table: DecoderThreadMain sends them to StreamPlayer::Run,
// and OpenUrl opens them.
int32_t PlayFile(DecodeContext& /*context*/) {
    return kPlayError;
}

bool Seek(DecodeContext& /*context*/, int32_t /*ms*/) {
    return false;
}

void Rewind(DecodeContext& context) {
    // The cast holds because the context given to this module is the engine itself.
    static_cast<PlayerEngine&>(context).ReleaseStreamDecoding();
}

void Close(DecodeContext& /*context*/) {}

bool GetTrackInfo(DecodeContext& /*context*/, TrackInfo& /*info*/) {
    return false;
}

uint32_t BitsPerSample(const DecodeContext& context) {
    const auto& engine = static_cast<const PlayerEngine&>(context);
    // Without a stream plug-in the samples are 16 bits wide; with one, the width stored for that
    // plug-in counts.
    return engine.Plugins.StreamIndex >= 0 ? engine.Plugins.BitsPerSample : 16;
}

} // namespace StreamSource

} // namespace zeplo
