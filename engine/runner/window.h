// Window: the one way the engine finds a display and opens a window with its renderer, for the
// desktop run and the window benchmarks.
//
//   if (!engine::hasDisplay()) { /* say so, point at --headless */ }
//   engine::OpenedWindow w = engine::openWindow({.title = "Minimart", .resizable = true});
//   if (!w.renderer) fail(w.problem);
// Failure: an empty renderer and the reason in `problem`; nothing is left open. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/render/sdl_handles.h"
#include "engine/render/sdl_renderer.h"

namespace engine {

struct ContextAttributes;

// True when an X11 or Wayland display is there to open a window on.
bool hasDisplay();

struct WindowSettings {
    std::string title;
    int width = 960;
    int height = 640;
    bool resizable = false;       // the game's window: resizable, with the picture kept in shape
    bool vsync = true;            // benchmarks measure without waiting for the display
    bool realWindowOnly = false;  // refuse SDL's offscreen and dummy drivers (benchmarks)
    const ContextAttributes* context = nullptr;  // colour, depth and stencil bits, multisampling
};

struct OpenedWindow {
    WindowHandle window = {};  // declared before its renderer, so it goes after it
    std::unique_ptr<SdlRenderer> renderer = {};  // null when there is no window
    std::string problem = {};                    // why there is none
};

OpenedWindow openWindow(const WindowSettings& settings);

}  // namespace engine
