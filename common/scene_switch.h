// Scene switches: the 0.5 s fade through black, and leaving a scene, written once for every button
// that leads to another scene.
//
//   leaveScene(*this, {.to = scenename::boards,
//                      .lockOff = TouchLockOff::afterEffects,
//                      .sound = "sounds/selectionsound/0.mp3"});
//
// Leaving takes its steps in one order, each only where the button asks for it:
//   1. the touch lock off, for the buttons that switch it off first (TouchLockOff::first);
//   2. the layer's actions stopped, so that its pending timed steps never run;
//   3. every sound effect stopped;
//   4. every listener removed from the event dispatcher, so that the old scene gets no input during
//      the fade (the exit dialog's Back key with it);
//   5. the touch lock off, for the others that switch it off (TouchLockOff::afterEffects);
//   6. the press sound or voice line;
//   7. the scene's own last step, if any;
//   8. the new scene built (its listeners come after step 4) and faded in.
// The target is looked up in the scene registry before step 1: a target that is not in the game
// is logged there, and the scene stays as it was. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

// Replaces the running scene with `scene` through a 0.5 s fade through black.
void fadeToScene(std::unique_ptr<engine::Scene> scene);

// Whether and when a leaving switches the global touch lock off (the menus and cake decorating
// do; the shops and the cashier leave it as it is).
enum class TouchLockOff { no, first, afterEffects };

struct Leaving {
    std::string_view to = {};  // the target's layer class name (scenename::...)
    TouchLockOff lockOff = TouchLockOff::no;
    bool stopActions = false;                 // the layer's pending timed steps die
    const char* sound = nullptr;              // played once the effects are stopped
    std::function<void()> beforeSwitch = {};  // the scene's own last step
};

// Takes the steps above and switches; false, with nothing done, when `how.to` is not in the game.
bool leaveScene(engine::Layer& layer, const Leaving& how);

// Steps 1 to 7 without a switch, for a switch made elsewhere (the runner's --start); `layer` may
// be null when no actions are to be stopped.
void takeLeavingSteps(engine::Layer* layer, const Leaving& how);
