#pragma once
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/PlayerEngine.h"
#include "platform/audio/AudioBackends.h"
#include "platform/audio/MemorySink.h"
#include "platform/thread/Tick.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowMessages.h"

namespace zeplo::test {

using test::MemorySink;

// A system without audio output.
class NoDeviceBackend : public AudioBackend {
public:
    uint32_t DeviceCount() override { return 0; }
    std::unique_ptr<AudioDevice> Open(const PcmFormat&, AudioDoneProc, AudioResult& result) override {
        result = AudioResult::NoDevice;
        return nullptr;
    }
};

using EnginePtr = std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)>;

inline EnginePtr MakeEngine(std::unique_ptr<AudioBackend> backend) {
    return EnginePtr(PlayerEngine::Create(std::move(backend)), PlayerEngine::Destroy);
}

inline EnginePtr MakeEngine(const std::shared_ptr<MemorySink>& sink) {
    return MakeEngine(CreateFileAudioBackend(sink));
}

// The engine's status messages in the order posted, the level messages left out. Declare it before the
// engine: the queue must outlive the decoder thread, which posts until the engine is destroyed.
class StatusLog {
public:
    MessageQueue Queue;

    // Collects status messages until one with the wanted status arrives; false after timeoutMs.
    bool WaitFor(PlayerStatus status, uint32_t timeoutMs = 10000) {
        const uint32_t start = TickCount();
        Message message;
        while (TickCount() - start < timeoutMs) {
            if (!Queue.GetWithin(message, 10) || message.message != MSG_ENGINE_STATUS) {
                continue;
            }
            Statuses.push_back(static_cast<int32_t>(message.wParam));
            LParams.push_back(message.lParam);
            if (message.wParam == static_cast<uint64_t>(status)) {
                return true;
            }
        }
        return false;
    }
    // Takes what is queued without waiting.
    void Drain() {
        Message message;
        while (Queue.GetWithin(message, 0)) {
            if (message.message == MSG_ENGINE_STATUS) {
                Statuses.push_back(static_cast<int32_t>(message.wParam));
                LParams.push_back(message.lParam);
            }
        }
    }

    std::vector<int32_t> Statuses;
    std::vector<int64_t> LParams;
};

// A 16-bit PCM WAV file of interleaved samples.
inline bool WriteWav(const std::string& path, uint32_t rate, uint16_t channels,
                     const std::vector<int16_t>& samples) {
    std::vector<uint8_t> file(44 + samples.size() * 2);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    auto put16 = [&file](size_t at, uint16_t v) {
        file[at] = static_cast<uint8_t>(v);
        file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(file.data(), "RIFF", 4);
    put32(4, static_cast<uint32_t>(file.size() - 8));
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, channels);
    put32(24, rate);
    put32(28, rate * channels * 2);
    put16(32, static_cast<uint16_t>(channels * 2));
    put16(34, 16);
    std::memcpy(file.data() + 36, "data", 4);
    put32(40, static_cast<uint32_t>(samples.size() * 2));
    std::memcpy(file.data() + 44, samples.data(), samples.size() * 2);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

// Polls a condition on behalf of a test; false when it does not become true in time.
template <typename Condition> bool Eventually(Condition condition, uint32_t timeoutMs = 10000) {
    const uint32_t start = TickCount();
    while (!condition()) {
        if (TickCount() - start >= timeoutMs) {
            return false;
        }
        SleepMs(1);
    }
    return true;
}

} // namespace zeplo::test
