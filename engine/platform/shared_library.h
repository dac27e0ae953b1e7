// SharedLibrary: a shared library opened while the game runs (dlopen) instead of by the loader at
// start, for the heavy ones that only some runs need: libcurl (a promotion server), SDL2_mixer (an
// audio device) and the JVM (a Java class path). A run that needs none of them maps none of them,
// which is most of what starting the game used to cost.
//
//   SharedLibrary lib("libcurl.so.4", "the promotion feeds and downloads are without effect");
//   decltype(&curl_easy_init) easyInit = nullptr;
//   if (lib.isOpen() && lib.bind(easyInit, "curl_easy_init")) easyInit();
// A library that cannot be opened, or that lacks a symbol, logs one line naming the library, why,
// and `without` (what the game does without it); the caller then leaves its feature without effect.
// A library once opened stays mapped for the process's life: neither libcurl nor the JVM may be
// unloaded safely, so the handle is never closed.
#pragma once

#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens `file` (a soname looked up as the loader does, or a path).
    SharedLibrary(std::string file, std::string without);

    bool isOpen() const { return handle_ != nullptr; }
    const std::string& file() const { return file_; }

    // Points `fn` at the library's `symbol`; false (one log line) when the library has none or is
    // not open.
    template <class Function>
    bool bind(Function*& fn, const char* symbol) const {
        fn = reinterpret_cast<Function*>(lookup(symbol));
        return fn != nullptr;
    }

private:
    void* lookup(const char* symbol) const;

    std::string file_;
    std::string without_;
    void* handle_ = nullptr;
};

}  // namespace engine
