/*
 * Maps a caller's choice to a backend: every Kind other than File ends up with SDL.
 */
#include "platform/audio/AudioBackends.h"

namespace zeplo {

std::unique_ptr<AudioBackend> CreateAudioBackend(const AudioBackendChoice& choice) {
    if (choice.Kind == AudioBackendKind::File) {
        return CreateFileAudioBackend(choice.Sink);
    }
    return CreateSdlAudioBackend(choice.SdlDriver);
}

} // namespace zeplo
