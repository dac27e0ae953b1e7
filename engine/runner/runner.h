// Runner: the platform's part on the desktop and headless. Parses the command line, sets up the
// engine's services, calls the game's native start hook and launch hook, and then either drives a
// window (SDL2, real time) or runs the input script on the simulated clock.
//
//   int main(int argc, char** argv) { return engine::runMain(argc, argv, {.nativeStart = &start});
//   }
//
// Exit status: 0 for a normal end (end of script, `quit`, the game's own end, window closed), 2 for
// bad arguments, a script error, or no display without --headless; the message names what is wrong.
// The trace's last line is always "exit". Main thread only.
#pragma once

namespace engine {

struct Options;

struct RunnerHooks {
    // Hands the game the parsed command line before its start hook runs (e.g. --promo-server).
    void (*applyOptions)(const Options& options) = nullptr;
    // Creates the game's application object (Application::install).
    void (*nativeStart)() = nullptr;
    // The game's leaving steps for the running scene, run before --start builds its scene and
    // switches to it, as the game's own switches do (listeners removed, the touch lock set).
    void (*leaveScene)() = nullptr;
};

int runMain(int argc, char** argv, const RunnerHooks& hooks);

}  // namespace engine
