// zeplo-cli play [OPTIONS] FILE...: the files one after the other through the real audio device.
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "CliOptions.h"
#include "ProgressLine.h"
#include "RawTerminal.h"
#include "engine/PlayerEngine.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {

namespace {

constexpr int32_t kSeekStepMs = 10000;
constexpr uint32_t kKeyPollMs = 100;

// True when the track ended by itself; false when the user quit.
bool PlayUntilEnd(PlayerEngine& engine, MessageQueue& queue, RawTerminal& terminal, ProgressLine& progress,
                  const std::string& file, bool& failed) {
    for (;;) {
        Message message;
        while (queue.GetWithin(message, 0)) {
            if (message.message == MSG_ENGINE_STATUS &&
                message.wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
                failed = message.lParam != 0;
                return true;
            }
        }
        progress.Show(engine.GetStatus(), engine.GetPosition(), engine.GetDuration(), file);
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
    ProgressLine progress(stdout, ::isatty(STDOUT_FILENO) != 0);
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
        } else if (!PlayUntilEnd(*engine, queue, terminal, progress, file, failed)) {
            progress.Finish();
            break;
        }
        progress.Finish();
        if (failed) {
            std::fprintf(stderr, "zeplo-cli: playback of %s failed\n", file.c_str());
            result = kExitNotOpened;
        }
    }
    engine->SetNotifyWindow(nullptr);
    return result;
}

} // namespace zeplo
