// The set-up every scene shares: listeners bound to the layer's handlers, the accelerometer
// switched on with a listener that does nothing, and the screen border a physics scene carries.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/system/engine.h"

namespace engine {
class Layer;
class Node;
class ParticleSystem;
class Timeline;
}  // namespace engine

namespace scenesetup {

// Accelerometer on, with a listener on `layer` that ignores every sample.
void ignoreAccelerometer(engine::Layer& layer);

// A one-by-one touch listener that swallows what it claims, bound to the layer's four handlers
// (cancelled does what ended does). L has onTouchBegan, onTouchMoved and onTouchEnded.
template <class L>
void listenToTouches(L& layer);

// A static edge box of `size` (density 0.1, restitution 0.5, friction 0.5, border 3) on a new
// plain node at `centre`, added to the layer.
void addScreenBorder(engine::Layer& layer, engine::Size size, engine::Vec2 centre);

// Runs the timeline of `file` on `node` and pauses it at frame 0; null if there is no node.
engine::Timeline* runPaused(engine::Node* node, const std::string& file);

// A particle system placed at `p`, added at `z` and stopped at once.
engine::ParticleSystem* addStopped(engine::Layer& layer, std::unique_ptr<engine::ParticleSystem> ps,
                                   engine::Vec2 p, int z);

}  // namespace scenesetup

template <class L>
void scenesetup::listenToTouches(L& layer) {
    engine::events().addTouchListener(
        {.onBegan = [&layer](const engine::Touch& t) { return layer.onTouchBegan(t); },
         .onMoved = [&layer](const engine::Touch& t) { layer.onTouchMoved(t); },
         .onEnded = [&layer](const engine::Touch& t) { layer.onTouchEnded(t); },
         .onCancelled = [&layer](const engine::Touch& t) { layer.onTouchEnded(t); },
         .swallow = true},
        &layer);
}
