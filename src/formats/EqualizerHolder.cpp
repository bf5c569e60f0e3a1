/*
 * Carries equalizer settings from the thread that edits them to the MP3 decoder on the decoding
 * thread. SetSettings stores a copy under the mutex and raises a flag; Decode checks the flag
 * before each call and passes the new copy on.
 */
#include "formats/EqualizerHolder.h"

#include "formats/Mp3Decoder.h"

namespace zeplo {

EqualizerHolder::~EqualizerHolder() {
    DestroyDecoder();
}

bool EqualizerHolder::CreateDecoder() {
    DestroyDecoder();
    decoder_ = Mp3Decoder::Create();
    if (decoder_ == nullptr) {
        return false;
    }
    // Cleared before the settings are read: a change arriving in between raises the flag again and
    // is applied at the next Decode instead of being lost.
    settingsChanged_ = false;
    decoder_->SetEqualizer(GetSettings());
    return true;
}

void EqualizerHolder::DestroyDecoder() {
    if (decoder_ != nullptr) {
        Mp3Decoder::Destroy(decoder_);
        decoder_ = nullptr;
    }
}

bool EqualizerHolder::RecreateDecoder() {
    return decoder_ == nullptr || CreateDecoder();
}

void EqualizerHolder::TakeUpSettings() {
    if (settingsChanged_.exchange(false)) {
        decoder_->SetEqualizer(GetSettings());
    }
}

int32_t EqualizerHolder::Decode(std::span<const uint8_t> input, std::span<uint8_t> output, uint32_t* consumed,
                                uint32_t* produced) {
    if (decoder_ == nullptr) {
        *consumed = 0;
        *produced = 0;
        return 0;
    }
    TakeUpSettings();
    return decoder_->Decode(input, output, consumed, produced);
}

void EqualizerHolder::SetSettings(const EqualizerSettings& settings) {
    {
        std::lock_guard lock(settingsMutex_);
        settings_ = settings;
    }
    // Raised only after the copy is stored, or the decoder could use up the flag and still read
    // the old settings.
    settingsChanged_ = true;
}

EqualizerSettings EqualizerHolder::GetSettings() const {
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

} // namespace zeplo
