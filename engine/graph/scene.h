// Scene and Layer: a scene is the root of what the director shows; a layer is the game's scene
// class (one per scene), the scene's only child, whose set-up may fail.
//
//   auto scene = engine::makeScene<MainMenu>(engine::WithPhysics::yes);   // null if set-up failed
//   engine::director().replaceScene(std::move(scene));
// Both take the size of the visible area, which the director hands the scene graph (scene_graph.h).
// A scene's trace name is its layer's class name. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "engine/graph/node.h"
#include "engine/graph/physics.h"

namespace engine {

enum class WithPhysics { no, yes };

class Scene : public Node {
public:
    // A scene the size of the visible area, with a physics world or without.
    explicit Scene(WithPhysics physics = WithPhysics::no);
    // Null for a plain scene.
    PhysicsWorld* physicsWorld() const { return physics_.get(); }
    // The class name of the first child (the layer), or "Scene".
    std::string_view className() const override;

private:
    std::unique_ptr<PhysicsWorld> physics_;
};

class Layer : public Node {
public:
    // Base set-up: the layer covers the visible area. Subclasses call it first and return false if
    // their own set-up fails.
    virtual bool init();
};

// Builds a scene holding a new L, made with `args`; null (the layer destroyed) if L::init() fails.
template <class L, class... Args>
std::unique_ptr<Scene> makeScene(WithPhysics physics, Args&&... args) {
    auto scene = std::make_unique<Scene>(physics);
    auto layer = std::make_unique<L>(std::forward<Args>(args)...);
    if (!layer->init()) return nullptr;
    scene->addChild(std::move(layer));
    return scene;
}

}  // namespace engine
