// DesktopRun: the game in an SDL2 window in real time, its input as SdlInput makes it (mouse and
// fingers, the Back key, closing and minimising the window); SIGINT (Ctrl-C in the terminal it was
// started from) or SIGTERM end the run too, even when the shell that started it had them ignored.
// Main thread only.
#pragma once

#include "engine/runner/headless_run.h"

struct SDL_Window;

namespace engine {

// Runs until the window is closed or the game ends.
Outcome runDesktop(SDL_Window* window);

}  // namespace engine
