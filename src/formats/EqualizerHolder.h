#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "audio/EqualizerSettings.h"

namespace zeplo {

class Mp3Decoder;

// The engine's equalizer: the settings and the MP3 decoder of the current playback, which applies
// them to its subbands. The decoder belongs to the decoder thread (create, decode, destroy); the
// window thread only replaces the settings, and the decoder takes them up at its next Decode, so
// settings never change under a frame being decoded.
class EqualizerHolder {
public:
    EqualizerHolder() = default;
    ~EqualizerHolder();
    EqualizerHolder(const EqualizerHolder&) = delete;
    EqualizerHolder& operator=(const EqualizerHolder&) = delete;

    // Start of a playback: a new decoder with the current settings. False when memory is short.
    bool CreateDecoder();
    void DestroyDecoder();
    // MP3 seek: a fresh decoder with the same settings, when there is one.
    bool RecreateDecoder();
    bool HasDecoder() const { return decoder_ != nullptr; }
    // For the decoder thread only, like the decoder itself.
    const Mp3Decoder* Decoder() const { return decoder_; }

    // The decoder's Decode; without a decoder 0 with nothing consumed or produced.
    int32_t Decode(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                   uint32_t* produced);

    void SetSettings(const EqualizerSettings& settings);
    EqualizerSettings GetSettings() const;

private:
    void TakeUpSettings();

    Mp3Decoder* decoder_ = nullptr;
    mutable std::mutex settingsMutex_; // guards only the copy, never held while decoding
    EqualizerSettings settings_;
    std::atomic<bool> settingsChanged_{false};
};

} // namespace zeplo
