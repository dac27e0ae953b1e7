#include "engine/graph/scene.h"

#include "engine/core/director.h"
#include "engine/core/engine.h"

namespace engine {

std::unique_ptr<Scene> std::make_unique<Scene>() {
    auto scene = std::make_unique<Scene>();
    scene->setContentSize(engine::director().visibleSize());
    return scene;
}

std::unique_ptr<Scene> std::make_unique<Scene>(WithPhysics::yes) {
    auto scene = create();
    scene->physics_ = std::make_unique<PhysicsWorld>();
    return scene;
}

std::string_view Scene::className() const {
    return children().empty() ? std::string_view("Scene") : children().front()->className();
}

bool Layer::init() {
    setContentSize(engine::director().visibleSize());
    return true;
}

}  // namespace engine
