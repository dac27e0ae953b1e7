// The window half of the rendering benchmarks: a real window with the platform's renderer (under
// Xvfb when there is no screen), or the reason why there is none. Opened the way the game opens
// its own (engine/runner/window.h), without waiting for the display.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <string>

#include "engine/runner/window.h"

namespace benchwindow {

// Opens a 960 x 640 window titled `title`; its renderer is null, with the reason, when skipped.
inline engine::OpenedWindow open(const char* title) {
    if (!engine::hasDisplay()) {
        return {.problem = "no display: run under `xvfb-run -a` for the window variant"};
    }
    engine::OpenedWindow out =
        engine::openWindow({.title = title, .vsync = false, .realWindowOnly = true});
    if (out.renderer) {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(out.renderer->sdlRenderer(), &info);
        const char* driver = SDL_GetCurrentVideoDriver();
        std::printf("window: video driver %s, renderer %s\n", driver ? driver : "?", info.name);
    }
    return out;
}

}  // namespace benchwindow
