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
    // The window's title, the game's name (the engine has none of its own); null: the view's name.
    const char* windowTitle = nullptr;
};

int runMain(int argc, char** argv, const RunnerHooks& hooks);

}  // namespace engine
