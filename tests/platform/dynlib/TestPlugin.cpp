// A minimal shared library for the loader tests; it calls into libogg, so that library comes along
// when it is loaded.
#include <ogg/ogg.h>

extern "C" int zeploTestAnswer() {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_sync_clear(&sync);
    return 42;
}
