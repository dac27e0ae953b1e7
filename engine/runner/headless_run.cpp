/*
 * Plays script commands against the running game by turning them into queued input and whole
 * frames of simulated time. runHeadless hands the commands to execute() one by one; those that
 * need time to pass go through frame(), which steps the engine, runs the frame check and tests the
 * time limit. They share outcome_: once it is set, loops stop and later commands do nothing. Node
 * names are resolved to points in the running scene when a command runs, not when the script is
 * read.
 */
#include "engine/runner/headless_run.h"
#include "engine/runner/runner.h"

#include "engine/core/time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/scene.h"
#include "engine/graph/scheduler.h"
#include "engine/platform/kv_store.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/runner/frame_step.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace engine {

namespace {

void fail(const std::string& message) {
    printError(message);
}

// ---- node paths for tap-node / drag-node ----

bool pathEndsWith(const Node& node, const std::vector<std::string>& parts) {
    const Node* n = &node;
    // Compares from the last part upwards: "menu/play" fits a node "play" whose parent is "menu",
    // whatever lies above. A path that goes on past the root meets a null parent and fails.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!n || n->name() != *it) return false;
        n = n->parent();
    }
    return true;
}

// Depth first, a node before its children, and the first match wins, so a path that fits several
// nodes means the earliest in the tree. The root itself is not a candidate.
const Node* findPath(const Node& root, const std::vector<std::string>& parts) {
    for (const auto& child : root.children()) {
        if (pathEndsWith(*child, parts)) return child.get();
        if (const Node* found = findPath(*child, parts)) return found;
    }
    return nullptr;
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    // A leading or doubled slash gives an empty part, which fits only a node with an empty name; a
    // trailing slash adds none.
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    return parts;
}

}  // namespace

// ---- the player: commands on the simulated clock ----

ScriptPlayer::ScriptPlayer(const Options& options, std::string source)
    : options_(options), source_(std::move(source)) {}

bool ScriptPlayer::limitReached() const {
    return options_.seconds && reached(engine::director().time(), *options_.seconds);
}

void ScriptPlayer::runToLimit() {
    // Without a limit the loop below might never end.
    if (!options_.seconds) return;
    while (!outcome_) frame();
}

// One frame of the simulated clock; false when the run has to stop.
bool ScriptPlayer::frame() {
    if (outcome_) return false;
    if (auto end = stepFrame(kFrameStep)) {
        outcome_ = end;
    } else if (check_) {
        if (auto problem = check_(background_)) {
            broken_ = *problem;
            log("invariant broken: %s", problem->c_str());
            outcome_ = Outcome{kBrokenStatus, kBrokenReason};
        }
    }
    // Asked again because the check ran after stepFrame had asked. The time limit comes last, so a
    // rule broken on the final frame still ends the run as broken.
    if (!outcome_ && engine::trace().failed()) outcome_ = Outcome{2, "error"};
    if (!outcome_ && limitReached()) outcome_ = Outcome{0, "seconds"};
    return !outcome_;
}

bool ScriptPlayer::frames(long count) {
    for (long i = 0; i < count; ++i) {
        if (!frame()) return false;
    }
    return true;
}

void ScriptPlayer::error(const ScriptCommand& c, const std::string& message) {
    fail(source_ + ":" + std::to_string(c.line) + ": " + std::string(commandWord(c.kind)) + ": " +
         message);
    outcome_ = Outcome{2, "error"};
}

void ScriptPlayer::touch(TouchPhase phase, float x, float y, int id) {
    // Queued before the frame runs, so that this frame can take it; each touch therefore costs one
    // frame of simulated time.
    engine::director().queueTouch(phase, id, {x, y});
    frame();
}

void ScriptPlayer::drag(Vec2 from, Vec2 to, int steps) {
    touch(TouchPhase::began, from.x, from.y, 0);
    // With 4 steps from x 0 to 100 the moves land on 25, 50, 75 and 100; with the down and the up
    // the drag lasts six frames. With no steps the loop, and so the division, is skipped.
    for (int i = 1; i <= steps && !outcome_; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        const Vec2 p = from + (to - from) * f;
        touch(TouchPhase::moved, p.x, p.y, 0);
    }
    if (!outcome_) touch(TouchPhase::ended, to.x, to.y, 0);
}

std::optional<Vec2> ScriptPlayer::nodeCentre(const ScriptCommand& c, const std::string& path) {
    const Scene* scene = engine::director().runningScene();
    const Node* node = scene ? findPath(*scene, splitPath(path)) : nullptr;
    // error() has set the outcome by the time null is returned, so callers just give up.
    if (!node) {
        error(c, "no node matches '" + path + "' in the running scene");
        return std::nullopt;
    }
    return node->worldBoundingBox().center();
}

void ScriptPlayer::waitReady(const ScriptCommand& c) {
    Director& director = engine::director();
    const Scene* scene = director.runningScene();
    if (scene && scene->className() == c.name && !director.inTransition()) return;
    bool ready = false;
    director.setReadyObserver([&](const std::string& name) { ready = ready || name == c.name; });
    const long limit = framesToCover(c.seconds);
    for (long i = 0; i < limit && !ready && frame();) ++i;
    // The observer refers to locals of this call, so it must be gone before the call returns.
    director.setReadyObserver(nullptr);
    // If the run ended during the wait, that outcome stands and no timeout is reported over it.
    if (!ready && !outcome_) {
        error(c, c.name + " was not ready within " + std::to_string(c.seconds) + " s");
    }
}

void ScriptPlayer::waitNet(const ScriptCommand& c) {
    using Clock = std::chrono::steady_clock;
    // Wall time, fixed once: requests that lead to further requests share the one deadline.
    const auto deadline = Clock::now() + std::chrono::duration<double>(c.seconds);
    auto& scheduler = engine::scheduler();
    while (!outcome_) {
        // Tested before the posted completions, so that no frame runs while work is under way:
        // answers arriving at different real moments do not move the simulated clock.
        if (scheduler.outstandingWork() > 0) {
            // The clock is held while answers are on their way.
            if (Clock::now() > deadline) {
                error(c, "the network was not idle within " + std::to_string(c.seconds) + " s");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (scheduler.postedCount() > 0) {
            frame();  // hands the completions over; they may issue new requests
        } else {
            return;
        }
    }
}

// A shot that is not written is a script error: a demo or test would go on without its picture
// and end as if all went well.
void ScriptPlayer::shot(const ScriptCommand& c) {
    const std::filesystem::path file = std::filesystem::path(options_.shotsDir) / c.name;
    if (auto problem =
            overwritesInput(file.string(), engine::store().file(), options_.scriptFile)) {
        error(c, "cannot write " + *problem);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // This call sets ec anew, so the folder's actual state decides, not the result of
    // create_directories. A clear ec here means that the path exists but is no folder.
    if (!std::filesystem::is_directory(file.parent_path(), ec)) {
        const std::string why = ec ? ec.message() : "a file of that name is in the way";
        error(c, "cannot write " + file.string() + ": cannot make the folder " +
                     file.parent_path().string() + " (" + why + ")");
        return;
    }
    // Shared with the callback: it stays queued if no frame is drawn now.
    auto problem = std::make_shared<std::optional<std::string>>("nothing was rendered");
    // The scene as the last frame left it: the clock does not move for a shot.
    engine::director().afterNextRender([problem, path = file.string()](Renderer& renderer) {
        std::string reason;
        *problem = savePng(renderer.readPixels(), path, &reason)
                       ? std::nullopt
                       : std::optional<std::string>(reason);
    });
    engine::director().renderNow();
    // The starting text is still there if the callback did not run, so a shot without a drawn
    // frame counts as failed too.
    if (*problem) error(c, "cannot write " + file.string() + " (" + **problem + ")");
}

void ScriptPlayer::execute(const ScriptCommand& c) {
    if (outcome_) return;
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::wait:
            frames(framesToCover(c.seconds));
            break;
        case K::ready:
            waitReady(c);
            break;
        case K::down:
            touch(TouchPhase::began, c.x, c.y, c.id);
            break;
        case K::move:
            touch(TouchPhase::moved, c.x, c.y, c.id);
            break;
        case K::up:
            touch(TouchPhase::ended, c.x, c.y, c.id);
            break;
        case K::cancel:
            touch(TouchPhase::cancelled, c.x, c.y, c.id);
            break;
        case K::tap:
            touch(TouchPhase::began, c.x, c.y, 0);
            if (!outcome_) touch(TouchPhase::ended, c.x, c.y, 0);
            break;
        case K::drag:
            drag({c.x, c.y}, {c.x2, c.y2}, c.frames);
            break;
        case K::tapNode:
            // The point is taken once: the finger goes up where it came down, even if the node
            // moved in between.
            if (auto p = nodeCentre(c, c.name)) {
                touch(TouchPhase::began, p->x, p->y, 0);
                if (!outcome_) touch(TouchPhase::ended, p->x, p->y, 0);
            }
            break;
        case K::dragNode: {
            // Both ends are taken now, before anything moves.
            auto from = nodeCentre(c, c.name);
            if (!from) break;
            auto to = nodeCentre(c, c.toName);
            if (!to) break;
            drag(*from, *to, c.frames);
            break;
        }
        case K::key:
            engine::director().queueKey(KeyCode::Back);
            frame();
            break;
        case K::set:
            engine::store().setFromText(c.name, c.value);
            break;
        case K::waitNet:
            waitNet(c);
            break;
        case K::shot:
            shot(c);
            break;
        case K::background:
            // frame() passes this flag to the check, so it has to change before the next frame
            // runs.
            background_ = true;
            enterBackground();
            break;
        case K::foreground:
            background_ = false;
            enterForeground();
            break;
        case K::quit:
            outcome_ = Outcome{0, "quit"};
            break;
    }
    // Commands that run no frame, such as background, can write to the trace too, and frame() has
    // not looked at it for them.
    if (!outcome_ && engine::trace().failed()) outcome_ = Outcome{2, "error"};
}

Outcome runHeadless(const Options& options, Script script, ScriptPlayer::FrameCheck check) {
    ScriptPlayer player(options, options.scriptFile);
    player.setFrameCheck(std::move(check));
    if (player.limitReached()) return {0, "seconds"};
    for (const ScriptCommand& command : script.commands) {
        player.execute(command);
        if (player.outcome()) return *player.outcome();
    }
    // The end of the commands ends the run only without a time limit; with one, frames go on until
    // it is reached or something else stops the run.
    if (!options.seconds) return {0, "script"};
    player.runToLimit();
    return player.outcome().value_or(Outcome{0, "seconds"});
}

}  // namespace engine
