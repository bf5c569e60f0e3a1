#pragma once
// Plays a file through a real engine into memory: the unpaced file device hands every buffer to a
// sink as the decoder thread queues it, exactly as playback runs.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/EngineTypes.h"
#include "engine/PlayerEngine.h"
#include "platform/audio/AudioBackends.h"
#include "platform/audio/MemorySink.h"
#include "platform/files/Path.h"
#include "platform/files/TempFolder.h"
#include "platform/window/MessageQueue.h"

namespace zeplo::testing {

inline std::string Fixture(const std::string& name) {
    return std::string(ZEPLO_SOURCE_DIR) + "/tests/fixtures/audio/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using test::MemorySink;

// One engine with a memory sink and a message queue for its status messages.
struct EnginePlayback {
    std::shared_ptr<MemorySink> Sink = std::make_shared<MemorySink>();
    MessageQueue Window;
    PlayerEngine* Engine = PlayerEngine::Create(CreateFileAudioBackend(Sink));

    EnginePlayback() { Engine->SetNotifyWindow(&Window); }
    ~EnginePlayback() { PlayerEngine::Destroy(Engine); }
    EnginePlayback(const EnginePlayback&) = delete;
    EnginePlayback& operator=(const EnginePlayback&) = delete;

    bool Open(const std::string& path) { return Engine->Open(WidePath(path)) != 0; }

    // Plays to the end; the lParam of the final Stopped status (1 after an error), or -1 when no
    // Stopped came within the time limit.
    int64_t PlayToEnd() {
        Message message;
        while (Window.GetWithin(message, 0)) {
            // messages of earlier playbacks
        }
        if (!Engine->Play()) {
            return -1;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Window.GetWithin(message, 100) && message.message == MSG_ENGINE_STATUS &&
                message.wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
                return message.lParam;
            }
        }
        return -1;
    }
};

inline std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

using test::TempFolder;

} // namespace zeplo::testing
