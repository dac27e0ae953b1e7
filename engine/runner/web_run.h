// WebRun: the game in a browser page. The browser owns the loop: each animation frame of the page
// runs the same frame step as the desktop, at the game's own interval (1/30 s), whatever the
// display's rate. The input is the desktop's (SdlInput: touches, several fingers, Escape); the
// page adds the browser's Back (history), which it hands over through minimart_back(). The tab
// going hidden is the app's background, visible again its foreground.
//
//   engine::runWeb(window);   // last call of the start-up: the browser calls back from here on
// When the game ends, the page's Module.onGameEnd(status, reason) is called and no more frames
// run. For the page's benchmark: minimart_frame_times gives the update-and-render times of the
// frames so far, minimart_frame_times_reset starts the count again, minimart_heap_in_use says how
// much of the heap the game's allocations take. Main thread only; browser build only.
#pragma once

struct SDL_Window;

namespace engine {

// Hands the loop to the browser and does not return: the caller's stack stays as it is, so what
// lives on it (the engine) lives on while the page runs.
[[noreturn]] void runWeb(SDL_Window* window);

}  // namespace engine
