// libFuzzer target for pictures (make fuzz-picture): a file read and checked as the texture cache
// does (the PNG header, the chunks and their checksums), then its pixels decoded through
// SDL_image as the first draw does. A decoded picture must have the size the header promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "engine/content/texture.h"
#include "fuzz_files.h"

// SDL_image's SVG reader (libSDL2_image 2.6 of Debian 12) leaks 16 bytes when a file starts like
// an SVG document but is none; the leak is inside the library, not in the game's code, and a file
// without a PNG signature is handed to SDL_image whole, so every such input would stop the run.
// SDL is built without frame pointers: only the slow unwinder sees the reader's name in the stack.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:IMG_LoadSizedSVG_RW\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::start();
    // Large enough for every shipped picture's header to pass, small enough that a claimed size
    // is decoded in milliseconds.
    engine::Texture::setMaxSide(1024);
    // SDL keeps its error text in a per-thread buffer made at the first error; made here, it is
    // not taken for a leak of the first input that fails to decode.
    SDL_SetError("none yet");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzfiles::write("fuzz.png", data, size);
    std::shared_ptr<engine::Texture> texture = engine::Texture::load(path, "fuzz.png");
    if (!texture) return 0;
    if (const SDL_Surface* pixels = texture->surface()) {
        if (pixels->w != static_cast<int>(texture->size().width) ||
            pixels->h != static_cast<int>(texture->size().height))
            std::abort();
    }
    return 0;
}
