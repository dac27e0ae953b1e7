/*
 * Judges the state a frame left behind and reports the first broken rule as a message. check()
 * looks at the scene switch first, then walks the node tree, and asks the game's own check last.
 * It remembers the scene and the progress of a switch between calls, so it has to be called once
 * per frame, in order.
 */
#include "engine/runner/frame_checks.h"

#include <cmath>

#include "engine/graph/event_dispatcher.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace engine {

namespace {

bool finite(float v) {
    return std::isfinite(v);
}

// The first node under `node` (itself included) whose placement is not a finite number.
const Node* badlyPlaced(const Node& node) {
    const Vec2 p = node.position();
    if (!finite(p.x) || !finite(p.y) || !finite(node.scaleX()) || !finite(node.scaleY()) ||
        !finite(node.rotation())) {
        return &node;
    }
    // The node is tested before its children, so of a bad parent and its bad child the parent is
    // named.
    for (const auto& child : node.children()) {
        if (const Node* bad = badlyPlaced(*child)) return bad;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> FrameChecks::check(bool background) {
    if (background) return std::nullopt;
    Director& director = engine::director();
    const Scene* scene = director.runningScene();
    if (!scene) return std::string("there is no running scene");
    const std::string name(scene->className());

    if (director.inTransition()) {
        // With a limit of 16, the seventeenth frame in a row still in transition fails.
        if (++fadeFrames_ > kMaxFadeFrames) {
            return "the switch from " + name + " has not finished after " +
                   std::to_string(fadeFrames_) + " frames";
        }
    } else {
        // Just switched (a fade ended, or a scene replaced at once), or the first frame.
        const bool switched = !checkedOnce_ || wasInTransition_ || scene != lastScene_;
        if (switched && engine::events().receiving(ListenerKind::Touch) == 0) {
            return name + " answers no touch after its entry";
        }
        fadeFrames_ = 0;
    }
    wasInTransition_ = director.inTransition();
    lastScene_ = scene;
    checkedOnce_ = true;

    if (const Node* bad = badlyPlaced(*scene)) {
        return "node '" + bad->name() + "' of " + name + " has a placement that is not a number";
    }
    if (game_) return game_();
    return std::nullopt;
}

}  // namespace engine
