// libFuzzer target for pictures (make fuzz-picture): a file read and checked as the texture cache
// does (a PNG's header, chunks and checksums; a JPEG's frame header), then its pixels decoded
// through SDL_image as the first draw does. A decoded picture must have the size its header gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "engine/render/texture.h"
#include "fuzz_files.h"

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
