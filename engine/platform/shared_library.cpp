/*
 * Opens the library once, at construction, and keeps its handle for later symbol lookups; either
 * failure is logged and shows to the caller as null.
 */
#include "engine/platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "engine/core/log.h"

namespace engine {

SharedLibrary::SharedLibrary(std::string file, std::string without)
    : file_(std::move(file)), without_(std::move(without)) {
    // RTLD_LOCAL: the library's symbols are reached through lookup() only, never by accident.
    handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror() clears its message when read, so it is called once and kept.
        const char* why = ::dlerror();
        log("cannot load %s (%s): %s", file_.c_str(), why ? why : "not found", without_.c_str());
    }
}

void* SharedLibrary::lookup(const char* symbol) const {
    // The constructor has logged this failure already, so binding many symbols adds no lines.
    if (handle_ == nullptr) return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, symbol);
    if (address == nullptr) {
        log("cannot load %s: it has no %s: %s", file_.c_str(), symbol, without_.c_str());
    }
    return address;
}

}  // namespace engine
