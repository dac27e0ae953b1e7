/*
 * Decides whether a display exists, and opens a window with its renderer as one result. openWindow
 * goes through steps that build on each other: video subsystem, driver check, GL attributes,
 * window, renderer. A step that fails writes its reason to problem and leaves renderer empty, so
 * an empty renderer marks failure.
 */
#include "engine/runner/window.h"

#include <cstdlib>
#include <cstring>

#include "engine/system/application.h"

namespace engine {

bool hasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#else
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
#endif
}

OpenedWindow openWindow(const WindowSettings& settings) {
    OpenedWindow out;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        out.problem = std::string("cannot open a window: ") + SDL_GetError();
        return out;
    }
    // SDL picks its driver during the initialisation above, so the name is known only from here
    // on.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (settings.realWindowOnly && driver &&
        (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        out.problem = std::string("video driver '") + driver + "' has no real window";
        return out;
    }
    // SDL applies these attributes when it creates a window, so they have to be set before
    // SDL_CreateWindow.
    if (const ContextAttributes* attrs = settings.context) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs->red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs->green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs->blue);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs->alpha);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs->depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs->stencil);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attrs->multisamplingCount > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attrs->multisamplingCount);
    }
    const Uint32 flags = settings.resizable ? SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI : 0;
    out.window.reset(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                                      flags));
    if (!out.window) {
        out.problem = std::string("cannot open a window: ") + SDL_GetError();
        return out;
    }
    out.renderer = SdlRenderer::forWindow(out.window.get(), {.vsync = settings.vsync});
    if (!out.renderer) {
        // The error text is copied before the window goes, since destroying it may change SDL's
        // last error.
        out.problem = std::string("cannot draw into the window: ") + SDL_GetError();
        out.window.reset();
    }
    return out;
}

}  // namespace engine
