// HeadlessRun: the input script on the simulated clock (exactly 1/30 s a frame), for tests and
// demos. Runs each command in turn; a script error stops the run with status 2 and a message that
// names the line. In the background no frame runs, but the clock goes on. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/runner/frame_step.h"
#include "engine/runner/options.h"
#include "engine/runner/script.h"

namespace engine {

// Runs `script` to its end (then on to --seconds, if given); returns how the run ended.
Outcome runHeadless(const Options& options, Script script);

}  // namespace engine
