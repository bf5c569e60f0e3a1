#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "audio/EqualizerSettings.h"

namespace zeplo {

// The engine's sound processing for one playback: the equalizer holder with the track's MP3 decoder,
// and the effects in their fixed order. Settings persist across tracks; the per-playback buffers live
// from Prepare to Release.
class EffectChain {
public:
    EffectChain();
    ~EffectChain();
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    // Start of a playback: a fresh MP3 decoder with the current equalizer settings, the bass boost
    // designed and the delay lines allocated for the format (the flanger only for two channels).
    void Prepare(uint32_t channels, uint32_t sampleRate);
    // After a seek: clears the delay lines and the filter state.
    void ClearState();
    // End of a playback: frees the delay lines, forgets the format and destroys the decoder.
    void Release();
    // Flanger and widening (two channels only), bass boost, single echo, repeating echo.
    void Process(uint32_t channels, uint32_t bits, std::span<uint8_t> samples);

    // The MP3 decoder of the playback (Mp3Decoder::Decode codes); 0 with nothing done without one.
    int32_t Decode(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                   uint32_t* produced);
    // A fresh decoder with the same settings, when one exists (after a seek or a fatal error).
    void RecreateDecoder();

    void SetEqualizer(const EqualizerSettings& settings);
    // kind: EffectKind; other kinds are ignored.
    void SetEffect(int32_t kind, const EffectSettings& settings);
    // Other kinds leave settings untouched.
    void GetEffect(int32_t kind, EffectSettings& settings) const;
    void SetBassBoost(int32_t level);
    int32_t GetBassBoost() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace zeplo
