// SDL handles: SDL's surfaces, textures, renderers and windows owned by RAII types, so that every
// path out of a function frees what it made.
//
//   engine::SurfaceHandle s{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)};
//   if (!s) return;               // null when SDL could not make it
//   IMG_SavePNG(s.get(), path);   // freed when `s` goes
// Main thread only, as SDL's video functions are.
#pragma once

#include <SDL.h>

#include <memory>

namespace engine {

struct SdlDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;

}  // namespace engine
