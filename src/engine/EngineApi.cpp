/*
 * Guards each engine call against a null engine, then hands the arguments on unchanged. No state
 * is kept here: locking, range checks and failure codes come from the engine's methods. Without an
 * engine, functions with a result return a neutral value and the others return at once, so output
 * arguments keep what the caller had in them. Creation, destruction and the genre lookup go to
 * static members and have no such guard.
 */
#include "engine/EngineApi.h"
#include "engine/PlayerEngine.h"

namespace zeplo {

// The engine made here is given back through PlayerEngineDestroy.
PlayerEngine* PlayerEngineCreate() {
    return PlayerEngine::Create();
}

// The pointer goes on as it is, so a null is left for PlayerEngine::Destroy to deal with.
void PlayerEngineDestroy(PlayerEngine* engine) {
    PlayerEngine::Destroy(engine);
}

// The 0 for a missing engine is the same value a caller gets from a method that reports 0, so the
// two cases cannot be told apart by the result.
int32_t PlayerEngineOpen(PlayerEngine* engine, const std::u16string& path) {
    return engine != nullptr ? engine->Open(path) : 0;
}

void PlayerEngineClose(PlayerEngine* engine) {
    if (engine != nullptr) {
        engine->Close();
    }
}

int32_t PlayerEnginePlay(PlayerEngine* engine) {
    return engine != nullptr ? engine->Play() : 0;
}

void PlayerEnginePause(PlayerEngine* engine) {
    if (engine != nullptr) {
        engine->Pause();
    }
}

void PlayerEngineStop(PlayerEngine* engine) {
    if (engine != nullptr) {
        engine->Stop();
    }
}

int32_t PlayerEngineSeek(PlayerEngine* engine, int32_t ms) {
    return engine != nullptr ? engine->Seek(ms) : 0;
}

int32_t PlayerEngineSeekForward(PlayerEngine* engine, int32_t ms) {
    return engine != nullptr ? engine->SeekForward(ms) : 0;
}

int32_t PlayerEngineSeekBackward(PlayerEngine* engine, int32_t ms) {
    return engine != nullptr ? engine->SeekBackward(ms) : 0;
}

// A 0 can also be the true position at the start of a track, so it does not prove that the engine
// is missing.
uint32_t PlayerEngineGetPosition(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetPosition() : 0;
}

uint32_t PlayerEngineGetDuration(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetDuration() : 0;
}

// Stopped lets code that polls the status treat a missing engine like an idle one.
PlayerStatus PlayerEngineGetStatus(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetStatus() : PlayerStatus::Stopped;
}

void PlayerEngineSetNotifyWindow(PlayerEngine* engine, MessageQueue* window) {
    if (engine != nullptr) {
        engine->SetNotifyWindow(window);
    }
}

// Check the result before reading info: without an engine nothing is written to it.
int32_t PlayerEngineGetFileInfo(PlayerEngine* engine, TrackInfo& info) {
    return engine != nullptr ? engine->GetFileInfo(info) : 0;
}

int32_t PlayerEngineGetFileInfoForPath(PlayerEngine* engine, const std::u16string& path, TrackInfo& info) {
    return engine != nullptr ? engine->GetFileInfoForPath(path, info) : 0;
}

int32_t PlayerEngineIsSupportedFile(PlayerEngine* engine, const std::u16string& path) {
    return engine != nullptr ? engine->IsSupportedFile(path) : 0;
}

int32_t PlayerEngineIsPlayableName(PlayerEngine* engine, std::u16string_view name) {
    return engine != nullptr ? engine->IsPlayableName(name) : 0;
}

std::vector<std::u16string> PlayerEngineGetPlayableExtensions(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetPlayableExtensions() : std::vector<std::u16string>{};
}

// There is no result to check, so a caller that may lack an engine should initialise summary
// first.
void PlayerEngineGetStreamFormat(PlayerEngine* engine, FormatSummary& summary) {
    if (engine != nullptr) {
        engine->GetStreamFormat(summary);
    }
}

void PlayerEngineSetVolume(PlayerEngine* engine, uint32_t level) {
    if (engine != nullptr) {
        engine->SetVolume(level);
    }
}

uint32_t PlayerEngineGetVolume(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetVolume() : 0;
}

void PlayerEngineSetEqualizer(PlayerEngine* engine, const EqualizerSettings& settings) {
    if (engine != nullptr) {
        engine->SetEqualizer(settings);
    }
}

void PlayerEngineGetEqualizer(PlayerEngine* engine, EqualizerSettings& settings) {
    if (engine != nullptr) {
        engine->GetEqualizer(settings);
    }
}

void PlayerEngineSetEffect(PlayerEngine* engine, int32_t kind, const EffectSettings& settings) {
    if (engine != nullptr) {
        engine->SetEffect(kind, settings);
    }
}

// Settings stay as they were in two cases: no engine, or a kind that the effect chain does not
// know.
void PlayerEngineGetEffect(PlayerEngine* engine, int32_t kind, EffectSettings& settings) {
    if (engine != nullptr) {
        engine->GetEffect(kind, settings);
    }
}

void PlayerEngineSetBassBoost(PlayerEngine* engine, int32_t level) {
    if (engine != nullptr) {
        engine->SetBassBoost(level);
    }
}

int32_t PlayerEngineGetBassBoost(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetBassBoost() : 0;
}

// Besides a missing engine, 0 also means that the engine refused the values, for example a
// PrebufferPercent of 101, or that it is not stopped.
int32_t PlayerEngineSetOutputConfig(PlayerEngine* engine, const OutputConfig& config) {
    return engine != nullptr ? engine->SetOutputConfig(config) : 0;
}

void PlayerEngineGetOutputConfig(PlayerEngine* engine, OutputConfig& config) {
    if (engine != nullptr) {
        engine->GetOutputConfig(config);
    }
}

void PlayerEngineSetLevelMeter(PlayerEngine* engine, int32_t on) {
    if (engine != nullptr) {
        engine->SetLevelMeter(on);
    }
}

int32_t PlayerEngineGetLevelMeter(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetLevelMeter() : 0;
}

std::u16string PlayerEngineGetOutputError(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetOutputError() : std::u16string();
}

// This can end a playback: the engine stops first when its status is not Stopped, then closes the
// output.
void PlayerEngineReleaseOutput(PlayerEngine* engine) {
    if (engine != nullptr) {
        engine->ReleaseOutput();
    }
}

// Without an engine none of the four targets is written, so they need starting values.
void PlayerEngineGetBufferStatus(PlayerEngine* engine, uint32_t* outputTotal, uint32_t* outputQueued,
                                 uint32_t* streamTotal, uint32_t* streamFilled) {
    if (engine != nullptr) {
        engine->GetBufferStatus(outputTotal, outputQueued, streamTotal, streamFilled);
    }
}

StreamState PlayerEngineGetStreamState(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetStreamState() : StreamState::Closed;
}

void PlayerEngineSetNextTrack(PlayerEngine* engine, const std::u16string& path) {
    if (engine != nullptr) {
        engine->SetNextTrack(path);
    }
}

int32_t PlayerEngineHasNextTrack(PlayerEngine* engine) {
    // The null test comes first in the condition, so HasNextTrack is not called without an engine;
    // its truth value is turned into exactly 1 or 0.
    return engine != nullptr && engine->HasNextTrack() ? 1 : 0;
}

void PlayerEngineSetReplayGain(PlayerEngine* engine, ReplayGainMode mode) {
    if (engine != nullptr) {
        engine->SetReplayGain(mode);
    }
}

// A result of 1 means that the address was accepted and the stream state is Opened, not that sound
// has begun.
int32_t PlayerEngineOpenUrl(PlayerEngine* engine, const std::u16string& url) {
    return engine != nullptr ? engine->OpenUrl(url) : 0;
}

int32_t PlayerEngineGetStreamInfo(PlayerEngine* engine, char16_t* name, char16_t* genre, char16_t* url) {
    return engine != nullptr ? engine->GetStreamInfo(name, genre, url) : 0;
}

// No size is passed along, so the engine relies on title having room for a full stream text.
int32_t PlayerEngineGetStreamTitle(PlayerEngine* engine, char16_t* title) {
    return engine != nullptr ? engine->GetStreamTitle(title) : 0;
}

// Negative block counts give 0 and change nothing in the reader.
int32_t PlayerEngineSetStreamConfig(PlayerEngine* engine, const StreamConfig& config) {
    return engine != nullptr ? engine->SetStreamConfig(config) : 0;
}

void PlayerEngineGetStreamConfig(PlayerEngine* engine, StreamConfig& config) {
    if (engine != nullptr) {
        engine->GetStreamConfig(config);
    }
}

uint32_t PlayerEngineGetStreamBufferFill(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetStreamBufferFill() : 0;
}

int32_t PlayerEngineGetPluginCount(PlayerEngine* engine) {
    return engine != nullptr ? engine->GetPluginCount() : 0;
}

// The result is the plug-in's ZeploDecoderDescriptor with its type removed. It stays the
// plug-in's, so the caller must not free it.
const void* PlayerEngineGetPlugin(PlayerEngine* engine, int32_t index) {
    return engine != nullptr ? engine->GetPlugin(index) : nullptr;
}

// The lookup is static, so names can be fetched before an engine exists.
void PlayerEngineGetGenreName(int32_t genre, std::u16string& name) {
    PlayerEngine::GetGenreName(genre, name);
}

int32_t PlayerEngineReserved1(PlayerEngine* engine, int32_t value) {
    (void)engine;
    (void)value;
    return 0;
}

int32_t PlayerEngineReserved2() {
    return 0;
}

} // namespace zeplo
