// The engine's settings and queries that take no lock: volume, equalizer, effects, output configuration.
#include "audio/Preamp.h"
#include "engine/FormatModules.h"
#include "engine/PlayerEngine.h"

namespace zeplo {

void PlayerEngine::SetVolume(uint32_t level) {
    Output.SetVolume(level);
}

uint32_t PlayerEngine::GetVolume() {
    return Output.GetVolume();
}

void PlayerEngine::SetEqualizer(const EqualizerSettings& settings) {
    // This copy serves GetEqualizer alone; the sound follows the values handed on below.
    equalizer_ = settings;
    Effects.SetEqualizer(settings);
    EqEnabled.store(settings.Enabled);
    Preamp.store(settings.Preamp);
    // The gain is worked out once per change. The namespace prefix is needed because the member
    // PreampGain hides the function of that name.
    PreampGain.store(zeplo::PreampGain(settings.Preamp));
    // Plug-ins that equalise by themselves get the twelve values as they are.
    for (const FormatModule& module : FormatModules()) {
        if (module.SetEqualizer != nullptr) {
            // The address of Enabled stands for the start of all twelve values, so they must stay
            // adjacent 32-bit integers in EqualizerSettings, with Enabled first.
            module.SetEqualizer(*this, &settings.Enabled);
        }
    }
}

void PlayerEngine::GetEqualizer(EqualizerSettings& settings) const {
    settings = equalizer_;
}

void PlayerEngine::SetEffect(int32_t kind, const EffectSettings& settings) {
    Effects.SetEffect(kind, settings);
}

void PlayerEngine::GetEffect(int32_t kind, EffectSettings& settings) const {
    Effects.GetEffect(kind, settings);
}

void PlayerEngine::SetBassBoost(int32_t level) {
    Effects.SetBassBoost(level);
}

int32_t PlayerEngine::GetBassBoost() const {
    return Effects.GetBassBoost();
}

int32_t PlayerEngine::SetOutputConfig(const OutputConfig& config) {
    // The lock and the reaping keep a decoder thread that is just leaving off the output and the settings.
    CountedLockGuard control(ControlLock);
    ReapDecoderThread();
    if (GetStatus() != PlayerStatus::Stopped || config.PrebufferPercent < 0 ||
        config.PrebufferPercent > 100) {
        return 0;
    }
    // Only these three values shape the output itself. A change of PrebufferPercent or SkipSilence
    // alone skips this block and is just stored.
    if (config.BufferMs != Config.BufferMs || config.BufferThread != Config.BufferThread ||
        config.FadeIn != Config.FadeIn) {
        // Tested before the output is closed: a new BufferMs of 5 returns 0 with the output and
        // Config as they were.
        if (config.BufferMs < 10) {
            return 0;
        }
        Output.Close();
        if (Output.Configure(static_cast<uint32_t>(config.BufferMs), config.BufferThread, config.FadeIn) ==
            0) {
            return 0;
        }
    }
    // Stored last, so GetOutputConfig does not report values that were refused.
    Config = config;
    return 1;
}

void PlayerEngine::GetOutputConfig(OutputConfig& config) const {
    config = Config;
}

void PlayerEngine::ReleaseOutput() {
    // Playback has to end first, since the decoder thread writes to the output closed below.
    if (GetStatus() != PlayerStatus::Stopped) {
        Stop();
    }
    Output.Close();
}

void PlayerEngine::GetBufferStatus(uint32_t* outputTotal, uint32_t* outputQueued, uint32_t* streamTotal,
                                   uint32_t* streamFilled) {
    Output.GetBufferStatus(outputTotal, outputQueued);
    Stream.GetBufferStatus(streamTotal, streamFilled);
}

const void* PlayerEngine::GetPlugin(int32_t index) const {
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= GetPluginCount()) {
        return nullptr;
    }
    return Plugins.Plugins[static_cast<size_t>(index)]->Descriptor;
}

} // namespace zeplo
