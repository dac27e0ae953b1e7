// HeadlessRun: input on the simulated clock (exactly 1/30 s a frame), for tests, demos and the
// monkey. A ScriptPlayer runs script commands one at a time: runHeadless feeds it a parsed script,
// the monkey (monkey.h) commands it makes up as it goes. A script error stops the run with status 2
// and a message that names the line. In the background no frame runs, but the clock goes on.
//
//   engine::ScriptPlayer player(options, "demo.txt");
//   player.setFrameCheck([](bool background) { return checkSomething(); });  // optional
//   player.execute(command);
//   if (player.outcome()) return *player.outcome();
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/runner/frame_step.h"
#include "engine/runner/options.h"
#include "engine/runner/script.h"
#include "engine/system/director.h"

namespace engine {

class ScriptPlayer {
public:
    // `source` names the commands' file in error messages.
    ScriptPlayer(const Options& options, std::string source);

    // Runs one command; outcome() then says whether the run has to stop.
    void execute(const ScriptCommand& command);
    // Frames until --seconds is reached or the run ends otherwise.
    void runToLimit();
    // Set once the run has to stop, with how it ended.
    const std::optional<Outcome>& outcome() const { return outcome_; }
    bool limitReached() const;

    // Called after every frame (told whether the app is in the background, where no frame runs);
    // a message it returns ends the run with kBrokenStatus.
    using FrameCheck = std::function<std::optional<std::string>(bool background)>;
    void setFrameCheck(FrameCheck check) { check_ = std::move(check); }
    // What the last frame check returned, when it ended the run.
    const std::string& broken() const { return broken_; }

    // Exit status and trace reason of a run ended by a broken frame check.
    static constexpr int kBrokenStatus = 1;
    static constexpr const char* kBrokenReason = "invariant";

private:
    bool frame();
    bool frames(long count);
    void error(const ScriptCommand& c, const std::string& message);
    void touch(TouchPhase phase, float x, float y, int id);
    void drag(Vec2 from, Vec2 to, int steps);
    std::optional<Vec2> nodeCentre(const ScriptCommand& c, const std::string& path);
    void waitReady(const ScriptCommand& c);
    void waitNet(const ScriptCommand& c);
    void shot(const ScriptCommand& c);

    const Options& options_;
    std::string source_;
    FrameCheck check_;
    std::string broken_;
    bool background_ = false;
    std::optional<Outcome> outcome_;
};

// Runs `script` to its end (then on to --seconds, if given); returns how the run ended. With
// --invariants the game's frame check runs after every frame.
Outcome runHeadless(const Options& options, Script script, ScriptPlayer::FrameCheck check = {});

}  // namespace engine
