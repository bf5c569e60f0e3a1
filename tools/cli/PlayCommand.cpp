// zeplo-cli play [OPTIONS] FILE|URL...: the files one after the other through the real audio device; a
// stream with its station, its titles as they arrive and the fill of its buffer.
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "CliOptions.h"
#include "ProgressLine.h"
#include "RawTerminal.h"
#include "StreamCli.h"
#include "engine/PlayerEngine.h"
#include "platform/files/Path.h"
#include "platform/window/MessageQueue.h"

namespace zeplo {

namespace {

constexpr int32_t kSeekStepMs = 10000;
constexpr uint32_t kKeyPollMs = 100;

// What a stream shows beside the progress: the station once connected, each new title.
class StreamDisplay {
public:
    StreamDisplay(PlayerEngine& engine, ProgressLine& progress) : engine_(engine), progress_(progress) {}

    void Update() {
        if (stationShown_ || engine_.GetStreamState() < StreamState::Buffering) {
            return;
        }
        stationShown_ = true;
        const StationTexts station = ReadStation(engine_);
        progress_.Finish();
        std::printf("station: %s\ngenre: %s\n", station.Name.c_str(), station.Genre.c_str());
    }

    void ShowTitle(const char16_t* title) {
        Update();
        title_ = NarrowText(title);
        progress_.Finish();
        std::printf("title: %s\n", title_.c_str());
    }

    // The live line's text: the title (the station until one arrives) and the buffer's fill.
    std::string Line() const {
        StreamConfig config;
        engine_.GetStreamConfig(config);
        return (title_.empty() ? std::string("stream") : title_) + "  buffer " +
               std::to_string(engine_.GetStreamBufferFill()) + "/" + std::to_string(config.BufferBlocks);
    }

private:
    PlayerEngine& engine_;
    ProgressLine& progress_;
    bool stationShown_ = false;
    std::string title_;
};

// The files after index, up to a stream, go to the engine at once, before it plays: a short file may
// be decoded to its end before this thread runs again, and with nothing to follow it playback would stop.
// Files after a file only: a stream is opened anew.
void HandOverFollowingFiles(PlayerEngine& engine, const std::vector<std::string>& files, size_t index) {
    for (size_t next = index + 1; next < files.size() && !IsStreamUrl(files[next]); ++next) {
        engine.AppendNextTrack(WidePath(files[next]));
    }
}

// The files from index on, played as an album plays, each shown once it is heard. True when playback
// ended by itself (index is then the file heard last); false when the user quit.
bool PlayUntilEnd(PlayerEngine& engine, bool stream, MessageQueue& queue, RawTerminal& terminal,
                  ProgressLine& progress, const std::vector<std::string>& files, size_t& index,
                  bool& failed) {
    StreamDisplay display(engine, progress);
    for (;;) {
        Message message;
        while (queue.GetWithin(message, 0)) {
            if (message.message == MSG_ENGINE_TRACK && index + 1 < files.size()) {
                progress.Finish();
                ++index;
            }
            if (message.message == MSG_ENGINE_STATUS &&
                message.wParam == static_cast<uint64_t>(PlayerStatus::Stopped)) {
                failed = message.lParam != 0;
                return true;
            }
            if (message.message == MSG_STREAM_TITLE) {
                // The title comes by address, valid until later titles replace it.
                display.ShowTitle(
                    reinterpret_cast<const char16_t*>(message.wParam)); // NOLINT(performance-no-int-to-ptr)
            }
        }
        if (stream) {
            display.Update();
        }
        progress.Show(engine.GetStatus(), engine.GetPosition(), engine.GetDuration(),
                      stream ? display.Line() : files[index], stream);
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
        std::fprintf(stderr, "zeplo-cli: %s\nusage: zeplo-cli play [OPTIONS] FILE|URL...\n",
                     error.empty() ? "play takes at least one file" : error.c_str());
        return kExitUsage;
    }
    MessageQueue queue; // declared first: the decoder thread may post until the engine is gone
    // Levels come after every buffer, and nothing here shows them.
    queue.Ignore({MSG_ENGINE_LEVELS});
    std::unique_ptr<PlayerEngine, void (*)(PlayerEngine*)> engine(PlayerEngine::Create(),
                                                                  PlayerEngine::Destroy);
    if (!engine || !ApplyCliOptions(*engine, options)) {
        return kExitNotOpened;
    }
    RawTerminal terminal;
    ProgressLine progress(stdout, ::isatty(STDOUT_FILENO) != 0);
    int result = kExitOk;
    bool first = true;
    for (size_t index = 0; index < options.Files.size(); ++index) {
        std::string file = options.Files[index];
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
        // Read before Play: once the decoder thread runs it may open the next file, which sets the kind.
        const bool stream = engine->Kind == FormatKind::Stream;
        if (!stream) {
            HandOverFollowingFiles(*engine, options.Files, index);
        }
        bool failed = false;
        if (engine->Play() == 0) {
            failed = true;
        } else if (!PlayUntilEnd(*engine, stream, queue, terminal, progress, options.Files, index, failed)) {
            progress.Finish();
            break;
        }
        file = options.Files[index];
        progress.Finish();
        // A station's stream that ends is worth a word: a listener would otherwise take the silence
        // for a fault of the player.
        if (!failed && stream) {
            std::printf("ended: the station closed the stream\n");
        }
        if (failed) {
            const std::string reason =
                stream ? StreamFailureText(*engine, file) : "playback of " + file + " failed";
            std::fprintf(stderr, "zeplo-cli: %s\n", reason.c_str());
            result = kExitNotOpened;
        }
    }
    engine->SetNotifyWindow(nullptr);
    return result;
}

} // namespace zeplo
