/*
 * Opens SDL at run time and resolves its audio calls into one table that the whole process shares.
 * LoadSdlAudio does this on its first call, keeps the outcome and publishes the table through an
 * atomic pointer. LoadedSdlAudio only reads that pointer, so asking it never starts a load.
 */
#include "platform/audio/SdlAudioLibrary.h"

#include <dlfcn.h>

#include <atomic>

namespace zeplo {
namespace {

// The name every SDL 2 release keeps; a process that links SDL (the player's window) gets the very
// library already loaded, so both share SDL's one state.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

std::atomic<const SdlAudioLibrary*> loaded{nullptr};

// Entry is deduced from the table's field, so the cast gives each symbol the type SDL's header
// declares.
template <typename Entry> bool Resolve(void* handle, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(handle, name));
    return entry != nullptr;
}

struct LoadResult {
    SdlAudioLibrary Calls{};
    std::string Error;
    bool Ok = false;
};

LoadResult Load() {
    LoadResult result;
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // SDL's symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        result.Error = message != nullptr ? message : std::string("cannot load ") + kSdlLibrary;
        return result;
    }
    SdlAudioLibrary& c = result.Calls;
    // The chain stops at the first missing name and leaves later fields null, so the table counts
    // only when Ok is true.
    result.Ok = Resolve(handle, "SDL_InitSubSystem", c.InitSubSystem) &&
                Resolve(handle, "SDL_QuitSubSystem", c.QuitSubSystem) &&
                Resolve(handle, "SDL_GetError", c.GetError) && Resolve(handle, "SDL_GetHint", c.GetHint) &&
                Resolve(handle, "SDL_SetHint", c.SetHint) && Resolve(handle, "SDL_ResetHint", c.ResetHint) &&
                Resolve(handle, "SDL_GetCurrentAudioDriver", c.GetCurrentAudioDriver) &&
                Resolve(handle, "SDL_GetNumAudioDevices", c.GetNumAudioDevices) &&
                Resolve(handle, "SDL_OpenAudioDevice", c.OpenAudioDevice) &&
                Resolve(handle, "SDL_CloseAudioDevice", c.CloseAudioDevice) &&
                Resolve(handle, "SDL_PauseAudioDevice", c.PauseAudioDevice) &&
                Resolve(handle, "SDL_LockAudioDevice", c.LockAudioDevice) &&
                Resolve(handle, "SDL_UnlockAudioDevice", c.UnlockAudioDevice) &&
                Resolve(handle, "SDL_TLSCleanup", c.TLSCleanup);
    if (!result.Ok) {
        result.Error = std::string(kSdlLibrary) + " lacks the audio calls this program uses";
        dlclose(handle);
    }
    return result;
}

} // namespace

const SdlAudioLibrary* LoadSdlAudio(std::string& error) {
    // Loaded once for the process, whichever thread comes first.
    static const LoadResult result = Load();
    // A failure is kept too: later calls report the same error without another attempt.
    if (!result.Ok) {
        error = result.Error;
        return nullptr;
    }
    loaded.store(&result.Calls);
    return &result.Calls;
}

const SdlAudioLibrary* LoadedSdlAudio() {
    return loaded.load();
}

} // namespace zeplo
