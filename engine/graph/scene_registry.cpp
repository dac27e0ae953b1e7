/*
 * Builds scenes by looking up a factory under its class name, giving null for an unknown one, and
 * lists those names in sorted order.
 */
#include "engine/graph/scene_registry.h"

#include "engine/graph/scene.h"

namespace engine {

std::unique_ptr<Scene> SceneRegistry::create(const std::string& className) const {
    auto it = factories_.find(className);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories_) out.push_back(name);
    return out;
}

}  // namespace engine
