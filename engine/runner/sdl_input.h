// SdlInput: the window's SDL events turned into the game's input, for the desktop and the browser
// runs alike. The mouse is finger 0, touch-screen fingers get numbers of their own (several
// fingers are several touches), points map through the bars to design units, Escape, Backspace
// and the Android Back key are the Back key, F11 toggles full screen, closing the window ends the
// run (status 0) and minimising it sends the app to the background.
//
//   engine::SdlInput input(window);
//   if (auto end = input.poll()) return *end;   // once a frame, before the frame step
// Main thread only.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>

#include "engine/core/geometry.h"
#include "engine/runner/frame_step.h"

namespace engine {

class SdlInput {
public:
    explicit SdlInput(SDL_Window* window) : window_(window) {}

    // Hands every waiting event to the director; how the run ends, if an event ended it.
    std::optional<Outcome> poll();

private:
    void updateFrameSize();
    Vec2 mouse(int x, int y);
    Vec2 finger(float nx, float ny);
    void toggleFullScreen();
    int fingerId(SDL_FingerID id, bool add);

    SDL_Window* window_;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
};

}  // namespace engine
