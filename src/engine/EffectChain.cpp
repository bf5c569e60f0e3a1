#include "engine/EffectChain.h"

#include <atomic>
#include <mutex>

#include "formats/Mp3Decoder.h"

namespace zeplo {

struct EffectChain::Parts {
    // The decoder belongs to the decoder thread. New equalizer settings from the window thread wait in
    // pendingEqualizer until the decoder thread's next Decode picks them up, so the decoder's gains are
    // never rewritten while it decodes.
    Mp3Decoder* decoder = nullptr;
    std::mutex equalizerMutex;
    EqualizerSettings equalizer;
    std::atomic<bool> equalizerChanged{false};
};

EffectChain::EffectChain() : parts_(std::make_unique<Parts>()) {}

EffectChain::~EffectChain() {
    Release();
}

namespace {

EqualizerSettings TakeSettings(std::mutex& mutex, const EqualizerSettings& settings) {
    std::lock_guard lock(mutex);
    return settings;
}

} // namespace

void EffectChain::Prepare(uint32_t channels, uint32_t sampleRate) {
    (void)channels;
    (void)sampleRate;
    Mp3Decoder::Destroy(parts_->decoder);
    parts_->decoder = Mp3Decoder::Create();
    parts_->equalizerChanged.store(true);
}

void EffectChain::ClearState() {}

void EffectChain::Release() {
    Mp3Decoder::Destroy(parts_->decoder);
    parts_->decoder = nullptr;
}

void EffectChain::Process(uint32_t channels, uint32_t bits, uint8_t* data, uint32_t bytes) {
    (void)channels;
    (void)bits;
    (void)data;
    (void)bytes;
}

int32_t EffectChain::Decode(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t capacity,
                            uint32_t* consumed, uint32_t* produced) {
    *consumed = 0;
    *produced = 0;
    Mp3Decoder* decoder = parts_->decoder;
    if (decoder == nullptr) {
        return Mp3Decoder::FrameDone;
    }
    if (parts_->equalizerChanged.exchange(false)) {
        decoder->SetEqualizer(TakeSettings(parts_->equalizerMutex, parts_->equalizer));
    }
    return decoder->Decode(input, inputLength, output, capacity, consumed, produced);
}

void EffectChain::RecreateDecoder() {
    if (parts_->decoder == nullptr) {
        return;
    }
    Mp3Decoder::Destroy(parts_->decoder);
    parts_->decoder = Mp3Decoder::Create();
    parts_->equalizerChanged.store(true);
}

void EffectChain::SetEqualizer(const EqualizerSettings& settings) {
    {
        std::lock_guard lock(parts_->equalizerMutex);
        parts_->equalizer = settings;
    }
    parts_->equalizerChanged.store(true);
}

void EffectChain::SetEffect(int32_t kind, const EffectSettings& settings) {
    (void)kind;
    (void)settings;
}

void EffectChain::GetEffect(int32_t kind, EffectSettings& settings) const {
    (void)kind;
    (void)settings;
}

void EffectChain::SetBassBoost(int32_t level) {
    (void)level;
}

int32_t EffectChain::GetBassBoost() const {
    return 0;
}

} // namespace zeplo
