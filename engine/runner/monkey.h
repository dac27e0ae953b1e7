// Monkey: a soak run of random input through the whole game, headless. It sends N inputs — taps,
// drags, long presses, two fingers at once, the Back key, the app leaving and coming back, pauses —
// most of them aimed at the visible nodes of the running scene, so that every button and item gets
// hit and the game is played on through its menus. The frame checks (frame_checks.h, the engine's
// rules and the game's) run after every frame.
//
//   minimart --headless --monkey 5000 --seed 7 --monkey-replay /tmp/m7.txt
//
// Every input is written to the replay file as plain script lines, before it runs, so that the run
// can be played again exactly: `minimart --script /tmp/m7.txt --seed 7 --invariants` (a fresh data
// folder, the same --start and --set; the file's first lines say so). A broken check ends the run
// with status 1 and a message naming the seed, the input and its line in the file; a crash or a
// sanitizer report prints the same note before the process dies. At the end one line on standard
// error gives the inputs, the simulated and wall time and the scenes the run went through.
//
// The monkey draws from a random stream of its own (seeded by --seed), never from the game's, so
// the game makes the same choices when the replay runs. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/runner/frame_checks.h"
#include "engine/runner/frame_step.h"
#include "engine/runner/options.h"

namespace engine {

struct MonkeyRules {
    // Names of nodes no input may land on (a button that ends the game would end the run).
    std::vector<std::string> avoid;
    // The game's own frame check.
    FrameChecks::GameCheck check = nullptr;
};

// Plays options.monkey inputs (or until --seconds); returns how the run ended: status 0 and
// "monkey" when every input was sent.
Outcome runMonkey(const Options& options, const MonkeyRules& rules);

}  // namespace engine
