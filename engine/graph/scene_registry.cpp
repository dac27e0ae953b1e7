#include "engine/graph/scene_registry.h"

#include "engine/core/log.h"
#include "engine/graph/scene.h"

namespace engine {

const SceneRegistry::Factory* SceneRegistry::target(const std::string& className) const {
    auto it = factories_.find(className);
    if (it != factories_.end()) return &it->second;
    log("SceneRegistry: no scene %s to switch to; staying where we are", className.c_str());
    return nullptr;
}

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
