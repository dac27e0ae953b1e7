// SceneRegistry: the game's scene factories by layer class name, for the scene switches that name
// their target (a scene not yet part of the game) and the runner's --start.
//
//   engine::sceneRegistry().add<MainMenu>();   // key MainMenu::kClassName, MainMenu::createScene
//   if (const auto* build = engine::sceneRegistry().target("MainMenu")) {   // null (logged) if
//       /* the leaving steps */                                             // unknown
//       runScene((*build)());
//   }
//
// The key is the layer class's own name (`kClassName`, which its className() returns), so the
// name a switch asks for is the name the trace and scripts show. A switch looks its target up
// before it takes a leaving step: without one it logs one line naming the scene and leaves the
// current scene as it was. A factory returns null when the scene's set-up fails. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/core/service.h"

namespace engine {

class Scene;

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    // Registers L::createScene under L::kClassName.
    template <class L>
    void add() {
        add(std::string(L::kClassName), &L::createScene);
    }
    void add(const std::string& className, Factory factory) {
        factories_[className] = std::move(factory);
    }
    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    // The factory of a scene the game is about to switch to; null, with one log line naming the
    // scene, if none is registered under that name.
    const Factory* target(const std::string& className) const;
    // Builds the scene; null if unknown or its set-up failed.
    std::unique_ptr<Scene> create(const std::string& className) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> factories_;
};

// The scene registry of the engine that is alive.
inline SceneRegistry& sceneRegistry() {
    return ServiceSlot<SceneRegistry>::get();
}

}  // namespace engine
