// Preloaded into zeplo-cli by the tests: after the main thread starts a thread, it pauses as soon as it
// holds no lock, so the new thread runs ahead of it, as on a loaded machine where the starter is not
// scheduled again for a while. The pause waits for the locks to go so that the new thread is not
// simply kept waiting for one of them.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace {

// Only the main thread counts, so these need no lock of their own.
int locksHeld = 0;
bool lagDue = false;

bool OnMainThread() {
    return syscall(SYS_gettid) == getpid();
}

template <typename Function> Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void LagIfDue() {
    if (lagDue && locksHeld == 0) {
        lagDue = false;
        const timespec lag{0, 300'000'000};
        nanosleep(&lag, nullptr);
    }
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) noexcept {
    static const auto create =
        Real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    const int result = create(thread, attributes, body, argument);
    if (result == 0 && OnMainThread()) {
        lagDue = true;
        LagIfDue();
    }
    return result;
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    static const auto lock = Real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    const int result = lock(mutex);
    if (result == 0 && OnMainThread()) {
        ++locksHeld;
    }
    return result;
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    static const auto tryLock = Real<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    const int result = tryLock(mutex);
    if (result == 0 && OnMainThread()) {
        ++locksHeld;
    }
    return result;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) noexcept {
    static const auto unlock = Real<int (*)(pthread_mutex_t*)>("pthread_mutex_unlock");
    const int result = unlock(mutex);
    if (result == 0 && OnMainThread()) {
        --locksHeld;
        LagIfDue();
    }
    return result;
}
