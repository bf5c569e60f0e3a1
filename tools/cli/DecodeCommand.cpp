// zeplo-cli decode [OPTIONS] FILE|URL... OUT.wav: the file through the engine as playback runs it, into a
// 16-bit RIFF/WAVE file, as fast as the machine allows; a stream as fast as it arrives. Several files
// play one after the other as an album does: joined without a gap when their formats match.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "PacedSink.h"
#include "StreamCli.h"
#include "engine/PlayerEngine.h"
#include "platform/audio/AudioBackends.h"
#include "platform/files/Path.h"
#include "platform/thread/Event.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {

namespace {

// How often the position is looked at when a limit is set.
constexpr uint32_t kPollMs = 5;
// How far a stream's audio may run ahead of the clock into the file.
constexpr uint32_t kStreamLeadMs = 100;

// Waits for the engine's Stopped status, or until limitMs of audio have been written (then stops the
// engine); true when playback ended without an error, every file heard. Without a limit this thread
// sleeps until the engine posts: a poll would take the processor from the decoder hundreds of times.
bool WaitUntilStopped(PlayerEngine& engine, MessageQueue& queue, std::optional<int32_t> limitMs,
                      const std::vector<std::string>& inputs) {
    size_t heard = 1;
    for (;;) {
        Message message;
        const bool got = queue.GetWithin(message, limitMs ? kPollMs : kWaitInfinite);
        if (limitMs && engine.GetStatus() == PlayerStatus::Playing &&
            engine.GetPosition() >= static_cast<uint32_t>(*limitMs)) {
            engine.Stop();
            return true;
        }
        if (got && message.message == MSG_ENGINE_TRACK) {
            ++heard;
        }
        if (got && message.message == MSG_ENGINE_STATUS &&
            message.wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
            // A file that could not follow ends the decode early.
            return message.lParam == 0 && heard == inputs.size();
        }
    }
}

} // namespace

int RunDecode(const std::vector<std::string>& args) {
    CliOptions options;
    std::string error;
    const bool parsed = ParseCliOptions(args, options, error);
    const std::vector<std::string> inputs(options.Files.begin(),
                                          options.Files.end() - (options.Files.empty() ? 0 : 1));
    const bool stream = !inputs.empty() && IsStreamUrl(inputs[0]);
    if (error.empty()) {
        if (options.Files.size() < 2) {
            error = "decode takes a file and an output";
        } else if (options.BufferThread) {
            error = "--buffer-thread applies to play only";
        } else if (inputs.size() > 1 &&
                   (options.Seconds || std::any_of(inputs.begin(), inputs.end(), IsStreamUrl))) {
            error = "--seconds and streams take one input";
        }
    }
    if (!parsed || !error.empty()) {
        std::fprintf(stderr,
                     "zeplo-cli: %s\nusage: zeplo-cli decode [OPTIONS] [--seconds N] FILE|URL... OUT.wav\n",
                     error.c_str());
        return kExitUsage;
    }
    const std::string& input = inputs[0];
    const std::string& output = options.Files.back();
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "zeplo-cli: cannot write %s\n", output.c_str());
        return kExitNotOpened;
    }
    // Whole output buffers arrive: each goes out in one system call, not copied through stdio's.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool ok = false;
    {
        MessageQueue queue; // declared first: the decoder thread may post until the engine is gone
        // Levels come after every buffer, and nothing here shows them.
        queue.Ignore({MSG_ENGINE_LEVELS});
        std::shared_ptr<AudioSink> sink = CreateWaveFileSink(file);
        if (stream) {
            sink = CreatePacedSink(sink, kStreamLeadMs);
        }
        std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(
            PlayerEngine::Create(CreateFileAudioBackend(sink)), PlayerEngine::Destroy);
        if (engine && ApplyCliOptions(*engine, options) && OpenForCli(*engine, input)) {
            engine->SetNotifyWindow(&queue);
            // All the files after the first, before it plays: it decodes far faster than a poll could
            // hand them over one by one, and its end may come before this thread runs again.
            for (size_t i = 1; i < inputs.size(); ++i) {
                engine->AppendNextTrack(WidePath(inputs[i]));
            }
            if (options.StartMs && engine->Seek(*options.StartMs) == 0) {
                std::fprintf(stderr, "zeplo-cli: cannot start %s at %d ms\n", input.c_str(),
                             *options.StartMs);
            } else if (engine->Play() != 0) {
                std::optional<int32_t> limitMs;
                if (options.Seconds) {
                    limitMs = *options.Seconds * 1000;
                }
                ok = WaitUntilStopped(*engine, queue, limitMs, inputs);
                if (!ok) {
                    const std::string reason = stream               ? StreamFailureText(*engine, input)
                                               : inputs.size() == 1 ? "playback of " + input + " failed"
                                                                    : "playback of the files failed";
                    std::fprintf(stderr, "zeplo-cli: %s\n", reason.c_str());
                }
            }
            engine->SetNotifyWindow(nullptr);
        }
    }
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        // Only a half-written file of ours goes: an output such as /dev/null or a pipe is no file to
        // delete (and as root, removing /dev/null would take it from the whole machine).
        struct stat info {};
        if (::lstat(output.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            std::remove(output.c_str());
        }
        return kExitNotOpened;
    }
    return kExitOk;
}

} // namespace zeplo
