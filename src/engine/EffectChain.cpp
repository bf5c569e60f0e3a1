/*
 * Keeps one equalizer holder and five effect objects behind a single pointer, and forwards each
 * call to the parts it concerns. Audio takes two separate paths: Decode passes compressed input to
 * the equalizer holder, while Process changes finished samples in place. Prepare sets up for a
 * format, ClearState empties the effects but leaves the decoder alone, and Release drops what
 * Prepare made. Settings go straight to their part and are kept there, so they can arrive before
 * any playback.
 */
#include "engine/EffectChain.h"

#include "audio/BassBoost.h"
#include "audio/Echo.h"
#include "audio/Flanger.h"
#include "audio/StereoWidening.h"
#include "formats/EqualizerHolder.h"

namespace zeplo {

// Both echoes are the same class in different modes, so each has its own settings and delay line
// and both can sound together. The processing order is set by Process, not by the order of these
// fields.
struct EffectChain::Parts {
    EqualizerHolder equalizer;
    Echo repeatingEcho{Echo::Mode::Repeating};
    Echo singleEcho{Echo::Mode::Single};
    StereoWidening widening;
    BassBoost bassBoost;
    Flanger flanger;
};

EffectChain::EffectChain() : parts_(std::make_unique<Parts>()) {}

// Defined here because Parts must be a complete type where the unique_ptr deletes it.
EffectChain::~EffectChain() {
    Release();
}

void EffectChain::Prepare(uint32_t channels, uint32_t sampleRate) {
    // Destroying first lets Prepare run again without a Release between, as when the next track
    // has another format.
    parts_->equalizer.DestroyDecoder();
    parts_->equalizer.CreateDecoder();
    parts_->bassBoost.Design(channels, sampleRate);
    parts_->singleEcho.Prepare(channels, sampleRate);
    parts_->repeatingEcho.Prepare(channels, sampleRate);
    if (channels == 2) {
        parts_->flanger.Prepare(sampleRate);
    }
}

void EffectChain::ClearState() {
    parts_->repeatingEcho.Clear();
    parts_->singleEcho.Clear();
    parts_->bassBoost.ResetState();
    parts_->flanger.Reset();
}

// The destructor calls this again after an earlier Release, so each of these calls must bear being
// repeated.
void EffectChain::Release() {
    parts_->repeatingEcho.ReleaseRing();
    parts_->singleEcho.ReleaseRing();
    parts_->bassBoost.ClearFormat();
    parts_->flanger.Release();
    parts_->equalizer.DestroyDecoder();
}

// Each stage works on the result of the one before, so the order is audible: the repeating echo
// also repeats what the single echo added. With channels at 1, processing begins at the bass
// boost.
void EffectChain::Process(uint32_t channels, uint32_t bits, std::span<uint8_t> samples) {
    if (channels == 2) {
        parts_->flanger.Process(bits, samples);
        parts_->widening.Process(bits, samples);
    }
    parts_->bassBoost.Process(bits, samples);
    parts_->singleEcho.Process(bits, samples);
    parts_->repeatingEcho.Process(bits, samples);
}

int32_t EffectChain::Decode(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                            uint32_t* produced) {
    return parts_->equalizer.Decode(input, output, consumed, produced);
}

void EffectChain::RecreateDecoder() {
    parts_->equalizer.RecreateDecoder();
}

void EffectChain::SetEqualizer(const EqualizerSettings& settings) {
    parts_->equalizer.SetSettings(settings);
}

void EffectChain::SetEffect(int32_t kind, const EffectSettings& settings) {
    // Bass boost has no case here; it is set by a plain level through SetBassBoost.
    switch (static_cast<EffectKind>(kind)) {
    case EffectKind::RepeatingEcho:
        parts_->repeatingEcho.Set(settings);
        break;
    case EffectKind::SingleEcho:
        parts_->singleEcho.Set(settings);
        break;
    case EffectKind::StereoWidening:
        parts_->widening.Set(settings);
        break;
    case EffectKind::Flanger:
        parts_->flanger.Set(settings);
        break;
    default:
        break;
    }
}

void EffectChain::GetEffect(int32_t kind, EffectSettings& settings) const {
    switch (static_cast<EffectKind>(kind)) {
    case EffectKind::RepeatingEcho:
        parts_->repeatingEcho.Get(settings);
        break;
    case EffectKind::SingleEcho:
        parts_->singleEcho.Get(settings);
        break;
    case EffectKind::StereoWidening:
        parts_->widening.Get(settings);
        break;
    case EffectKind::Flanger:
        parts_->flanger.Get(settings);
        break;
    default:
        break;
    }
}

void EffectChain::SetBassBoost(int32_t level) {
    parts_->bassBoost.SetLevel(level);
}

int32_t EffectChain::GetBassBoost() const {
    return parts_->bassBoost.Level();
}

} // namespace zeplo
