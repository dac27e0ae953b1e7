/*
 * Drains SDL's event queue and turns it into the engine's terms: touches and Back keys queued on
 * the director, background and foreground switches, and an Outcome once the window is to close.
 * Mouse and touch-screen points both refresh the view's frame size before they are converted to
 * design units. Both feed the same touch queue, told apart by id: 0 is the mouse, and 1 upwards
 * are the fingers held in fingers_ from their down event to their up event.
 */
#include "engine/runner/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/runner/frame_step.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace engine {

void SdlInput::updateFrameSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // With no view the size is dropped; each later conversion tries again.
    if (View* view = engine::director().view()) {
        view->frameSize = {static_cast<float>(w), static_cast<float>(h)};
    }
}

Vec2 SdlInput::mouse(int x, int y) {
    updateFrameSize();
    return engine::director().frameToDesign({static_cast<float>(x), static_cast<float>(y)});
}

// Touch-screen fingers come normalised over the whole window (0..1, bars included).
Vec2 SdlInput::finger(float nx, float ny) {
    // Scaling gives the same window coordinates the mouse uses: (0.5, 0.25) in an 800 x 600 window
    // becomes (400, 150).
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    updateFrameSize();
    return engine::director().frameToDesign(
        {nx * static_cast<float>(w), ny * static_cast<float>(h)});
}

void SdlInput::toggleFullScreen() {
    // SDL's desktop full-screen flag contains the plain full-screen bit, so either mode counts as
    // full.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateFrameSize();
}

// With `add` false an unknown finger gives -1, which the callers' `id > 0` test drops.
int SdlInput::fingerId(SDL_FingerID id, bool add) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!add) return -1;
    // The mouse is finger 0; each touch-screen finger gets a number of its own.
    int next = 1;
    // One above the highest number held, so gaps are not refilled: with 1 lifted and 2 still down,
    // the next finger is 3.
    for (const auto& [sdl, ours] : fingers_) next = std::max(next, ours + 1);
    fingers_[id] = next;
    return next;
}

std::optional<Outcome> SdlInput::poll() {
    auto& director = engine::director();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                return Outcome{0, "window"};
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    enterBackground();
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    enterForeground();
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    updateFrameSize();
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL can also report a touch as a mouse event; without this test one finger would
                // arrive twice, as 0 and as its own id.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    director.queueTouch(TouchPhase::began, 0, mouse(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
                    director.queueTouch(TouchPhase::moved, 0, mouse(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Requiring mouseDown_ means an `ended` is queued only after a `began`.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
                    mouseDown_) {
                    mouseDown_ = false;
                    director.queueTouch(TouchPhase::ended, 0, mouse(e.button.x, e.button.y));
                }
                break;
            case SDL_FINGERDOWN:
                director.queueTouch(TouchPhase::began, fingerId(e.tfinger.fingerId, true),
                                    finger(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (int id = fingerId(e.tfinger.fingerId, false); id > 0) {
                    director.queueTouch(TouchPhase::moved, id, finger(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERUP:
                if (int id = fingerId(e.tfinger.fingerId, false); id > 0) {
                    director.queueTouch(TouchPhase::ended, id, finger(e.tfinger.x, e.tfinger.y));
                    // Erased only after its id has been used; the next press is numbered afresh.
                    fingers_.erase(e.tfinger.fingerId);
                }
                break;
            case SDL_KEYUP:
                // Acting on release keeps a held key's repeats from toggling again.
                if (e.key.keysym.sym == SDLK_F11) {
                    toggleFullScreen();
                    break;
                }
                // Escape and Backspace stand in for the Android Back key.
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                    e.key.keysym.sym == SDLK_AC_BACK) {
                    director.queueKey(KeyCode::Back);
                }
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace engine
