// SceneRegistry: the game's scene factories by layer class name, so the runner's --start can reach
// any scene during development.
//
//   engine::sceneRegistry().add("MainMenu", &MainMenu::createScene);
//   auto scene = engine::sceneRegistry().create("MainMenu");   // null if unknown or set-up failed
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/core/engine.h"

namespace engine {

class Scene;

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    void add(const std::string& className, Factory factory) {
        factories_[className] = std::move(factory);
    }
    bool has(const std::string& className) const { return factories_.count(className) != 0; }
    std::unique_ptr<Scene> create(const std::string& className) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
