// DesktopRun: the game in an SDL2 window in real time. The mouse is finger 0, touch-screen fingers
// get numbers of their own, Escape, Backspace and the Android Back key are the Back key, closing
// the window ends the run (status 0), and so does SIGINT (Ctrl-C in the terminal it was started
// from) or SIGTERM, even when the shell that started it had them ignored; minimising it sends the
// app to the background. Main thread only.
#pragma once

#include "engine/runner/headless_run.h"

struct SDL_Window;

namespace engine {

// Runs until the window is closed or the game ends.
Outcome runDesktop(SDL_Window* window);

}  // namespace engine
