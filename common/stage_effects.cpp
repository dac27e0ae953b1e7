#include "common/stage_effects.h"

#include "common/scene_setup.h"
#include "engine/content/particle_system.h"
#include "engine/core/geometry.h"
#include "engine/graph/scene.h"

namespace {

struct Spot {
    const char* file;
    engine::Vec2 at;
};
constexpr std::array<Spot, StageEffects::kCount> kSpots = {{
    {"particles/shineStar.plist", {410, 200}},
    {"particles/explosion.plist", {480, 320}},
    {"particles/explosion_1.plist", {480, 320}},
    {"particles/explosion_2.plist", {480, 320}},
    {"particles/explosion1.plist", {480, 320}},
    {"particles/explosion4.plist", {480, 320}},
    {"particles/explosionN.plist", {480, 320}},
    {"particles/expN1.plist", {480, 320}},
    {"particles/expN3.plist", {480, 320}},
    {"particles/bubble.plist", {380, 725}},
}};

}  // namespace

StageEffects::StageEffects() = default;
StageEffects::~StageEffects() = default;

void StageEffects::load() {
    for (std::size_t i = 0; i < kCount; ++i) {
        made_[i] = engine::ParticleSystem::fromFile(kSpots[i].file);
    }
}

void StageEffects::addTo(engine::Layer& layer) {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (made_[i])
            added_[i] = scenesetup::addStopped(layer, std::move(made_[i]), kSpots[i].at, 6);
    }
}

engine::ParticleSystem* StageEffects::find(std::string_view file) const {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (file == kSpots[i].file) return added_[i];
    }
    return nullptr;
}
