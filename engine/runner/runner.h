// Runner: the platform's part on the desktop and headless. Parses the command line, sets up the
// engine's services, calls the game's native start hook and launch hook, and then either drives a
// window (SDL2, real time) or runs the input script on the simulated clock.
//
//   int main(int argc, char** argv) { return engine::runMain(argc, argv, {.nativeStart = &start});
//   }
//
// Exit status: 0 for a normal end (end of script, `quit`, the game's own end, window closed), 2 for
// bad arguments, a script error (a `shot` that cannot be written included), a resource folder
// without the game's assets, a trace that cannot be written, or no display without --headless; the
// message names what is wrong. Everything that can be checked before launch is (the script is
// parsed whole, its `ready` scenes and --start looked up in the scene registry, the resource folder
// checked for resourceMarker), so bad input fails at once. The trace's last line is always "exit",
// unless the trace itself could not be written. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/system/engine.h"

namespace engine {

struct Options;

struct RunnerHooks {
    // The application's name, window title and Java activity class.
    EngineSettings engine;
    // What --version prints after the name (e.g. "1.2.0"); null or empty: "unknown".
    const char* version = nullptr;
    // Where an installed copy keeps its resource folder, relative to the folder of its own
    // executable (e.g. "../share/minimart"). When that folder exists it is the default resource
    // root, so an install moved elsewhere still finds its assets; otherwise (the build tree) the
    // root is the build's assets folder. Null: always the build's.
    const char* installedResources = nullptr;
    // Registers the game's scenes with the engine that was just built.
    void (*registerScenes)() = nullptr;
    // Hands the game the parsed command line before its start hook runs (e.g. --promo-server).
    void (*applyOptions)(const Options& options) = nullptr;
    // Creates the game's application object (Application::install).
    void (*nativeStart)() = nullptr;
    // A file, relative to the resource root, that every copy of the game's assets holds; a root
    // without it is refused before launch. Null: the root only has to be a folder.
    const char* resourceMarker = nullptr;
    // The game's leaving steps for the running scene, run before --start builds its scene and
    // switches to it, as the game's own switches do (listeners removed, the touch lock set).
    void (*leaveScene)() = nullptr;
    // The game's own invariants, checked after every frame with --invariants or --monkey (after
    // the engine's, frame_checks.h): a message says what broke.
    std::optional<std::string> (*checkFrame)() = nullptr;
    // Names of nodes the monkey never touches (a button that ends the game).
    std::vector<std::string> monkeyAvoid = {};
};

int runMain(int argc, char** argv, const RunnerHooks& hooks);

// Why writing `output` (a trace, a replay, a screenshot) would destroy what the run reads: the
// store or the script, by any path to the same file; nullopt when it would not ("-" and "" never).
std::optional<std::string> overwritesInput(const std::string& output, const std::string& storeFile,
                                           const std::string& scriptFile);

}  // namespace engine
