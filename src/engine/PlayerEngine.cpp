// The engine object and its control operations: open, close, play, pause, stop, seek and position.
#include "engine/PlayerEngine.h"

#include <algorithm>
#include <new>

#include "audio/Preamp.h"
#include "engine/FormatModules.h"
#include "engine/PlayableNames.h"
#include "engine/PluginLoader.h"
#include "engine/ReplayGain.h"
#include "formats/GenreNames.h"
#include "formats/Id3Tags.h"
#include "platform/audio/AudioBackends.h"
#include "platform/files/Path.h"

namespace zeplo {

PlayerEngine::PlayerEngine(std::unique_ptr<AudioBackend> backend) : Output(std::move(backend)) {
    uint32_t bufferMs = 0;
    int32_t bufferThread = 0;
    int32_t fadeIn = 0;
    Output.GetConfig(&bufferMs, &bufferThread, &fadeIn);
    Config.BufferMs = static_cast<int32_t>(bufferMs);
    Config.BufferThread = bufferThread;
}

PlayerEngine::~PlayerEngine() {
    Close();
    Output.Close();
    UnloadDecoderPlugins(Plugins.Plugins);
}

PlayerEngine* PlayerEngine::Create() {
    return Create(CreateAudioBackend());
}

PlayerEngine* PlayerEngine::Create(std::unique_ptr<AudioBackend> backend) {
    auto* engine = new (std::nothrow) PlayerEngine(std::move(backend));
    if (engine != nullptr) {
        engine->LoadPlugins(ProgramFolder());
    }
    return engine;
}

void PlayerEngine::LoadPlugins(const std::u16string& folder) {
    LoadDecoderPlugins(folder, Plugins.Plugins);
}

void PlayerEngine::Destroy(PlayerEngine* engine) {
    delete engine;
}

int32_t PlayerEngine::Open(const std::u16string& path) {
    CountedLockGuard control(ControlLock);
    Close();
    AtStart.store(1);
    return OpenSource(path) ? 1 : 0;
}

bool PlayerEngine::OpenSource(const std::u16string& path) {
    for (const FormatModule& module : FormatModules()) {
        if (module.Open(*this, path)) {
            module_ = &module;
            // The track's own loudness correction, from its tags (read only when asked for); it holds
            // from the track's first sample, so a gapless join changes it exactly at the join.
            const ReplayGainMode mode = replayGainMode_.load();
            trackGain_.store(mode == ReplayGainMode::Off ? kUnityFineGain
                                                         : ReplayGainFactor(ReadReplayGainTags(path), mode));
            return true;
        }
    }
    return false;
}

void PlayerEngine::SetReplayGain(ReplayGainMode mode) {
    replayGainMode_.store(mode);
}

void PlayerEngine::SetNextTrack(const std::u16string& path) {
    std::lock_guard next(nextLock_);
    nextPaths_.clear();
    if (!path.empty()) {
        nextPaths_.push_back(path);
    }
}

void PlayerEngine::AppendNextTrack(const std::u16string& path) {
    std::lock_guard next(nextLock_);
    if (!path.empty()) {
        nextPaths_.push_back(path);
    }
}

bool PlayerEngine::HasNextTrack() {
    std::lock_guard next(nextLock_);
    return !nextPaths_.empty();
}

void PlayerEngine::ReleaseSource() {
    // Every module lets go of what it holds, whichever owned the source.
    for (const FormatModule& module : FormatModules()) {
        module.Close(*this);
    }
    CloseSource();
    Format = {};
    Path.clear();
    TotalFrames.store(0);
    Kind = FormatKind::None;
    module_ = nullptr;
    trackGain_.store(kUnityFineGain);
}

void PlayerEngine::Close() {
    CountedLockGuard control(ControlLock);
    Stop();
    SetNextTrack({});
    ReleaseSource();
    Stream.Reset();
    StreamStatus.store(StreamState::Closed);
}

int32_t PlayerEngine::Play() {
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None) {
        return 0;
    }
    const PlayerStatus status = GetStatus();
    if (status == PlayerStatus::Paused) {
        Pause();
        return 1;
    }
    if (status != PlayerStatus::Stopped) {
        return 0;
    }
    ReapDecoderThread();
    StopRequested.store(0);
    {
        std::lock_guard restart(restartMutex_);
        startPaused_ = false;
    }
    // Starting is announced before the thread exists, so a status of Stopped always means that no
    // thread is on its way to the output.
    PostStatus(PlayerStatus::Starting, 0);
    if (!decoderThread_.Start([this] { return DecoderThreadMain(); })) {
        PostStatus(PlayerStatus::Stopped, kStoppedByError);
        return 0;
    }
    return 1;
}

void PlayerEngine::ReapDecoderThread() {
    // A thread that has posted Stopped may still be leaving its finish step.
    if (decoderThread_.Started() && GetStatus() == PlayerStatus::Stopped) {
        decoderThread_.Join(kWaitInfinite);
    }
}

void PlayerEngine::Pause() {
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None || Kind == FormatKind::Stream) {
        return;
    }
    // Under the restart lock the decoder cannot restart the output between the status and the device.
    std::lock_guard restart(restartMutex_);
    const PlayerStatus status = GetStatus();
    if (status == PlayerStatus::Playing) {
        PostStatus(PlayerStatus::Paused, 0);
        Output.SetPaused(1);
        Prebuffering.store(0);
    } else if (status == PlayerStatus::Paused) {
        PostStatus(PlayerStatus::Playing, 0);
        if (startPaused_) {
            // Still starting: the start-up prebuffers and starts the output as any start does.
            startPaused_ = false;
        } else if (Output.Queued() >= Output.RingCount()) {
            Output.SetPaused(0);
        } else {
            Prebuffering.store(1);
        }
    } else if (status == PlayerStatus::Starting && decoderThread_.Started()) {
        // Held until the start-up is done, so the state shown is the state heard.
        startPaused_ = true;
        PostStatus(PlayerStatus::Paused, 0);
    }
}

void PlayerEngine::Stop() {
    CountedLockGuard control(ControlLock);
    if (decoderThread_.Started()) {
        StopRequested.store(1);
        Stream.SetStopFlag();
        // Wakes a decoder that waits for a free buffer.
        Output.Reset();
        decoderThread_.Join(kWaitInfinite);
    }
    PositionBase.store(0);
    FramesQueued.store(0);
    Prebuffering.store(0);
    StopRequested.store(0);
    SeekRequested.store(0);
    {
        // Whatever ended the playback, a stop leaves the engine Stopped and says so once: a decoder
        // thread that ended without its finish step must not leave a status no thread plays.
        std::lock_guard restart(restartMutex_);
        startPaused_ = false;
        PostStatus(PlayerStatus::Stopped, kStoppedNormally);
    }
    Seek(0);
}

int32_t PlayerEngine::Seek(int32_t ms) {
    CountedLockGuard control(ControlLock);
    CountedLockGuard decode(DecodeLock);
    const FormatModule* module = module_;
    if (module == nullptr) {
        return 0;
    }
    if (ms < 0) {
        ms = 0;
    }
    if (static_cast<uint32_t>(ms) >= GetDuration()) {
        return 0;
    }
    const bool found = module->Seek(*this, ms);
    AtStart.store(PositionBase.load() == 0 ? 1 : 0);
    if (found) {
        FramesQueued.store(0);
        RequestDecoderPriority(kDecoderPriorityPrebuffer);
        // The output is empty: a next track already opened is the one heard from here on.
        trackStart_.store(0);
        if (trackPending_.exchange(false)) {
            PostTrackHeard();
        }
    }
    return found ? 1 : 0;
}

int32_t PlayerEngine::SeekForward(int32_t ms) {
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None) {
        return 0;
    }
    return Seek(static_cast<int32_t>(GetPosition()) + ms);
}

int32_t PlayerEngine::SeekBackward(int32_t ms) {
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None) {
        return 0;
    }
    return Seek(static_cast<int32_t>(GetPosition()) - ms);
}

uint32_t PlayerEngine::GetPosition() {
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None || Format.SampleRate <= 0) {
        return 0;
    }
    AnnounceTrackHeard();
    double frames = PositionBase.load();
    if (GetStatus() != PlayerStatus::Stopped) {
        const uint32_t played = Output.GetPosition();
        const uint32_t start = trackStart_.load();
        // Until the next track is heard the one before it plays out.
        frames = played >= start ? frames + (played - start)
                                 : static_cast<double>(std::max<int64_t>(previousBase_.load() + played, 0));
    }
    return static_cast<uint32_t>(frames * 1000.0 / Format.SampleRate);
}

uint32_t PlayerEngine::GetDuration() const {
    // The decoder thread opens the next track of an album under this lock.
    CountedLockGuard control(ControlLock);
    // A stream has no length; its format is still being found on the decoder thread.
    if (Kind == FormatKind::None || Kind == FormatKind::Stream || Format.SampleRate <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(TotalFrames.load() / static_cast<double>(Format.SampleRate) * 1000.0);
}

int32_t PlayerEngine::GetFileInfo(TrackInfo& info) {
    // The decoder thread opens the next track of an album under this lock.
    CountedLockGuard control(ControlLock);
    const FormatModule* module = module_;
    if (module != nullptr && module->GetTrackInfo(*this, info)) {
        return 1;
    }
    return ReadTags(Path, info) ? 1 : 0;
}

int32_t PlayerEngine::GetFileInfoForPath(const std::u16string& path, TrackInfo& info) {
    if (PluginSource::ReadTagsForPath(*this, path, info)) {
        return 1;
    }
    for (const bool last : {false, true}) {
        for (const FormatModule& module : FormatModules()) {
            if (module.ReadTagsForPath != nullptr && module.TagsLast == last &&
                module.ReadTagsForPath(path, info)) {
                return 1;
            }
        }
    }
    return 0;
}

int32_t PlayerEngine::IsSupportedFile(const std::u16string& path) {
    for (const FormatModule& module : FormatModules()) {
        if (module.Probe(path)) {
            return 1;
        }
    }
    return PluginSource::IsSupported(*this, path) ? 1 : 0;
}

std::u16string PlayerEngine::GetOutputError() const {
    return WidePath(Output.LastOpenError());
}

int32_t PlayerEngine::IsPlayableName(std::u16string_view name) const {
    return zeplo::IsPlayableName(name, Plugins.Plugins) ? 1 : 0;
}

std::vector<std::u16string> PlayerEngine::GetPlayableExtensions() const {
    return PlayableExtensions(Plugins.Plugins);
}

void PlayerEngine::GetStreamFormat(FormatSummary& summary) {
    // A stream's format is set by its decoder thread's start-up, under this lock.
    CountedLockGuard control(ControlLock);
    if (Kind == FormatKind::None) {
        return;
    }
    summary.Version = Format.Version;
    summary.Layer = Format.Layer;
    summary.Channels = Format.Channels;
    summary.SampleRate = Format.SampleRate;
    summary.Bitrate = Format.Bitrate;
    summary.DurationMs = static_cast<int32_t>(GetDuration());
}

void PlayerEngine::GetGenreName(int32_t genre, std::u16string& name) {
    if (genre >= 0 && genre < kGenreCount) {
        name = GenreNames[genre];
    }
}

} // namespace zeplo
