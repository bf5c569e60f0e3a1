#pragma once
// SDL's audio calls, resolved from the library at their first use instead of linked: a process that
// never plays through SDL (zeplo-cli decoding into a file) then never loads SDL and the forty-odd
// libraries it pulls in (X11, Wayland, the sound servers). Loading them costs such a process more
// than decoding a whole album track, and every plug-in it loads afterwards is linked against them too.
#include <SDL.h>

#include <string>

namespace zeplo {

struct SdlAudioLibrary {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetHint) GetHint;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_ResetHint) ResetHint;
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver;
    decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_LockAudioDevice) LockAudioDevice;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
    decltype(&SDL_TLSCleanup) TLSCleanup;
};

// The calls, loading SDL at the first call; nullptr when SDL cannot be loaded, with the loader's
// message in error. The library stays loaded until the process ends (SDL keeps threads and state).
const SdlAudioLibrary* LoadSdlAudio(std::string& error);

// The calls if an earlier LoadSdlAudio loaded them, else nullptr: never loads SDL.
const SdlAudioLibrary* LoadedSdlAudio();

} // namespace zeplo
