/*
 * Small set-up steps run on a scene's layer or on a node in it. What they create is handed to the
 * layer, and the pointers returned do not own anything.
 */
#include "common/scene_setup.h"

#include "engine/content/layout.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/graph/physics_node.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

namespace scenesetup {

void ignoreAccelerometer(Layer& layer) {
    engine::director().setAccelerometerEnabled(true);
    // Bound to the layer, unlike the accelerometer setting above, which is made on the director.
    engine::events().addAccelerationListener({.onAcceleration = [](const Acceleration&) {}},
                                             &layer);
}

void addScreenBorder(Layer& layer, Size size, Vec2 centre) {
    auto border = std::make_unique<EdgeBoxNode>(centredEdgeBox(size, {0.1f, 0.5f, 0.5f}, 3));
    border->placeAt(centre);
    layer.addChild(std::move(border));
}

Timeline* runPaused(Node* node, const std::string& file) {
    if (!node) return nullptr;
    Timeline* timeline = runTimeline(*node, loadTimeline(file));
    // Frame 0 is applied at once, so the node waits in its opening pose until the caller plays the
    // timeline.
    if (timeline) timeline->gotoFrameAndPause(0);
    return timeline;
}

ParticleSystem* addStopped(Layer& layer, std::unique_ptr<ParticleSystem> ps, Vec2 p, int z) {
    ps->placeAt(p);
    // Ownership moves to the layer here and `ps` is empty afterwards, so the stop goes through the
    // returned pointer.
    ParticleSystem* added = layer.addChild(std::move(ps), z);
    added->stopSystem();
    return added;
}

}  // namespace scenesetup
