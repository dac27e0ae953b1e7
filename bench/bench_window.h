// The window half of the rendering benchmarks: a real window with the platform's renderer (under
// Xvfb when there is no screen), or the reason why there is none.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/sdl_renderer.h"

namespace benchwindow {

struct Opened {
    SDL_Window* window = nullptr;                   // destroy after the renderer
    std::unique_ptr<engine::SdlRenderer> renderer;  // null when skipped
    std::string skip;                               // why there is no window
};

// Opens a 960 x 640 window titled `title` with a renderer that does not wait for the display.
inline Opened open(const char* title) {
    Opened out;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        out.skip = "no display: run under `xvfb-run -a` for the window variant";
        return out;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        out.skip = std::string("no video: ") + SDL_GetError();
        return out;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        out.skip = std::string("video driver '") + driver + "' has no real window";
        return out;
    }
    out.window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 960, 640, 0);
    out.renderer =
        out.window ? engine::SdlRenderer::forWindow(out.window, {.vsync = false}) : nullptr;
    if (!out.renderer) {
        out.skip = std::string("cannot open a window: ") + SDL_GetError();
        return out;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(out.renderer->sdlRenderer(), &info);
    std::printf("window: video driver %s, renderer %s\n", driver ? driver : "?", info.name);
    return out;
}

}  // namespace benchwindow
