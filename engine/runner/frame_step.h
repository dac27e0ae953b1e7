// Frame step: what the desktop and the headless runs share — one frame, the app leaving and
// returning, and how a run ends.
//
//   if (auto end = engine::stepFrame(dt)) return *end;   // the game or a lost trace line ended it
//   engine::enterBackground();                          // traced; the application's own hook
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/time.h"

namespace engine {

// How a run ended: the exit status and the trace's reason.
struct Outcome {
    int status = 0;
    std::string reason;
};

// One frame of `dt`: the director's frame while the app is in the foreground, in the background
// only the clock. Then how the run has to end, if it has to: the game ended it (status 0 and the
// game's reason), or the trace could not be written (status 2, "error"; the runner names the file).
std::optional<Outcome> stepFrame(Seconds dt);

// The app leaves the foreground / comes back: traced, then the application's hook.
void enterBackground();
void enterForeground();

}  // namespace engine
