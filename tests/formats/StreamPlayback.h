#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PacedSink.h"
#include "engine/EngineHarness.h"
#include "platform/files/Path.h"

// What the stream playback tests share: an engine whose output plays at the pace of a real device
// into memory, the engine's own decode of a file, and the comparison of the two.
namespace zeplo::test {

// The engine's status and title messages in the order posted.
class StreamLog {
public:
    MessageQueue Queue;
    std::vector<int32_t> Statuses;
    std::vector<int64_t> LParams;
    std::vector<std::string> Titles;

    // Takes messages until done() holds; false after timeoutMs.
    template <typename Done> bool Until(Done done, uint32_t timeoutMs) {
        const uint32_t start = TickCount();
        while (!done()) {
            if (TickCount() - start >= timeoutMs) {
                return false;
            }
            Message message;
            if (!Queue.GetWithin(message, 10)) {
                continue;
            }
            if (message.message == MSG_ENGINE_STATUS) {
                Statuses.push_back(static_cast<int32_t>(message.wParam));
                LParams.push_back(message.lParam);
            } else if (message.message == MSG_STREAM_TITLE) {
                // The title comes by address, as the window procedure receives it.
                const auto* title =
                    reinterpret_cast<const char16_t*>(message.wParam); // NOLINT(performance-no-int-to-ptr)
                std::string text;
                for (; *title != 0; ++title) {
                    text += static_cast<char>(*title);
                }
                Titles.push_back(text);
            }
        }
        return true;
    }
    // Waits for a status message of that status after those already seen.
    bool WaitFor(PlayerStatus status, uint32_t timeoutMs) {
        const size_t seen = Statuses.size();
        return Until(
            [&] {
                return std::find(Statuses.begin() + static_cast<std::ptrdiff_t>(seen), Statuses.end(),
                                 static_cast<int32_t>(status)) != Statuses.end();
            },
            timeoutMs);
    }
    bool HasTitle(const std::string& title) const {
        return std::find(Titles.begin(), Titles.end(), title) != Titles.end();
    }
};

// Streams arrive in real time; an unpaced output would run dry (and reconnect) at every wait.
struct PacedPlayback {
    std::shared_ptr<MemorySink> Sink = std::make_shared<MemorySink>();
    StreamLog Log; // before the engine: it outlives the decoder thread
    EnginePtr Engine = MakeEngine(CreateFileAudioBackend(CreatePacedSink(Sink, 100)));

    PacedPlayback() { Engine->SetNotifyWindow(&Log.Queue); }
    ~PacedPlayback() { Engine->SetNotifyWindow(nullptr); }
    PacedPlayback(const PacedPlayback&) = delete;
    PacedPlayback& operator=(const PacedPlayback&) = delete;

    bool Play(const std::string& url) {
        return Engine->OpenUrl(std::u16string(url.begin(), url.end())) != 0 && Engine->Play() != 0;
    }
};

// The samples the engine decodes from a local file, unpaced.
inline std::vector<int16_t> DecodeFileSamples(const std::string& path) {
    auto sink = std::make_shared<MemorySink>();
    StatusLog log;
    EnginePtr engine = MakeEngine(sink);
    engine->SetNotifyWindow(&log.Queue);
    if (engine->Open(WidePath(path)) == 0 || engine->Play() == 0 ||
        !log.WaitFor(PlayerStatus::Stopped, 60000)) {
        return {};
    }
    engine->SetNotifyWindow(nullptr);
    return sink->Samples();
}

// The window of played samples from skip on (skipping what a decoder joining mid-stream may mute) is
// found in the reference, sample for sample.
inline bool PlayedWithin(const std::vector<int16_t>& played, const std::vector<int16_t>& reference,
                         size_t skip, size_t window) {
    if (played.size() < skip + window) {
        return false;
    }
    const auto first = played.begin() + static_cast<std::ptrdiff_t>(skip);
    return std::search(reference.begin(), reference.end(), first,
                       first + static_cast<std::ptrdiff_t>(window)) != reference.end();
}

inline std::string NarrowText(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace zeplo::test
