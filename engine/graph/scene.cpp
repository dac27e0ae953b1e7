/*
 * Sizes scenes and layers to the director's visible area when they are set up, adds physics on
 * request, and names a scene after its first child.
 */
#include "engine/graph/scene.h"

#include "engine/core/director.h"
#include "engine/core/engine.h"

namespace engine {

Scene::Scene(WithPhysics physics) {
    setContentSize(engine::director().visibleSize());
    if (physics == WithPhysics::yes) physics_ = std::make_unique<PhysicsWorld>();
}

std::string_view Scene::className() const {
    return children().empty() ? std::string_view("Scene") : children().front()->className();
}

bool Layer::init() {
    setContentSize(engine::director().visibleSize());
    return true;
}

}  // namespace engine
