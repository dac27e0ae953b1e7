#include "engine/audio/alsa_quiet.h"

#include <dlfcn.h>

namespace engine {

namespace {

// The library's error handler type: file, line, function, error number, then a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetHandler = int (*)(AlsaErrorHandler);

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietAlsaErrors() {
#ifdef __EMSCRIPTEN__
    return;  // a browser has no ALSA (and the page no libraries to open)
#endif
    // Kept loaded for the rest of the run: the handler has to outlive SDL's use of the library.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&dropAlsaError);
    }
}

}  // namespace engine
