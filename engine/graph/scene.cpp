/*
 * Sizes scenes and layers from the scene graph's sceneSize() as it stands when they are set up; a
 * later setSceneSize() does not resize existing ones.
 */
#include "engine/graph/scene.h"

#include "engine/graph/scene_graph.h"

namespace engine {

Scene::Scene(WithPhysics physics) {
    setContentSize(engine::sceneGraph().sceneSize());
    if (physics == WithPhysics::yes) physics_ = std::make_unique<PhysicsWorld>();
}

std::string_view Scene::className() const {
    return children().empty() ? std::string_view("Scene") : children().front()->className();
}

bool Layer::init() {
    setContentSize(engine::sceneGraph().sceneSize());
    return true;
}

}  // namespace engine
