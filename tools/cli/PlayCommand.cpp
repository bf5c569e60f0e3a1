// zeplo-cli play [OPTIONS] FILE...: the files one after the other through the real audio device.
#include <cstdio>
#include <memory>

#include "CliOptions.h"
#include "RawTerminal.h"
#include "engine/PlayerEngine.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {

namespace {

constexpr int32_t kSeekStepMs = 10000;
constexpr uint32_t kKeyPollMs = 100;

void PrintProgress(PlayerEngine& engine, const std::string& file) {
    if (engine.GetStatus() == PlayerStatus::Stopped) {
        return; // the track has ended and its position is back at 0
    }
    const uint32_t position = engine.GetPosition() / 1000;
    const uint32_t duration = engine.GetDuration() / 1000;
    const char* state = engine.GetStatus() == PlayerStatus::Paused ? " (paused)" : "";
    std::printf("\r%u:%02u / %u:%02u  %s%s\x1b[K", position / 60, position % 60, duration / 60, duration % 60,
                file.c_str(), state);
    std::fflush(stdout);
}

// True when the track ended by itself; false when the user quit.
bool PlayUntilEnd(PlayerEngine& engine, MessageQueue& queue, RawTerminal& terminal, const std::string& file,
                  bool& failed) {
    for (;;) {
        Message message;
        while (queue.GetWithin(message, 0)) {
            if (message.message == MSG_ENGINE_STATUS &&
                message.wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
                failed = message.lParam != 0;
                return true;
            }
        }
        PrintProgress(engine, file);
        switch (terminal.ReadKey(kKeyPollMs)) {
        case CliKey::Space:
            engine.Pause();
            break;
        case CliKey::Left:
            engine.SeekBackward(kSeekStepMs);
            break;
        case CliKey::Right:
            engine.SeekForward(kSeekStepMs);
            break;
        case CliKey::Quit:
            engine.SetNotifyWindow(nullptr);
            engine.Stop();
            return false;
        default:
            break;
        }
    }
}

} // namespace

int RunPlay(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(args, options, error) || options.Files.empty()) {
        std::fprintf(stderr, "zeplo-cli: %s\nusage: zeplo-cli play [OPTIONS] FILE...\n",
                     error.empty() ? "play takes at least one file" : error.c_str());
        return kExitUsage;
    }
    MessageQueue queue; // declared first: the decoder thread may post until the engine is gone
    std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(PlayerEngine::Create(),
                                                                  PlayerEngine::Destroy);
    if (!engine || !ApplyCliOptions(*engine, options)) {
        return kExitNotOpened;
    }
    RawTerminal terminal;
    int result = kExitOk;
    bool first = true;
    for (const std::string& file : options.Files) {
        engine->SetNotifyWindow(nullptr);
        if (!OpenForCli(*engine, file)) {
            result = kExitNotOpened;
            continue;
        }
        if (first && options.StartMs) {
            engine->Seek(*options.StartMs);
        }
        first = false;
        engine->SetNotifyWindow(&queue);
        bool failed = false;
        if (engine->Play() == 0) {
            failed = true;
        } else if (!PlayUntilEnd(*engine, queue, terminal, file, failed)) {
            std::printf("\n");
            break;
        }
        std::printf("\n");
        if (failed) {
            std::fprintf(stderr, "zeplo-cli: playback of %s failed\n", file.c_str());
            result = kExitNotOpened;
        }
    }
    engine->SetNotifyWindow(nullptr);
    return result;
}

} // namespace zeplo
