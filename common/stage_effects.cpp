/*
 * Carries each effect through two vectors that share the table's indices: load fills made_, then
 * addTo moves out what loaded and keeps the resulting pointers in added_, where find looks them
 * up.
 */
#include "common/stage_effects.h"

#include "common/scene_setup.h"
#include "engine/content/particle_system.h"
#include "engine/graph/scene.h"

StageEffects::StageEffects(const EffectsTable& table)
    : spots_(table.stage), made_(spots_.size()), added_(spots_.size(), nullptr) {}
StageEffects::~StageEffects() = default;

void StageEffects::load() {
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        made_[i] = engine::ParticleSystem::fromFile(spots_[i].file);
    }
}

void StageEffects::addTo(engine::Layer& layer) {
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        if (made_[i]) {
            added_[i] =
                scenesetup::addStopped(layer, std::move(made_[i]), spots_[i].at, spots_[i].z);
        }
    }
}

engine::ParticleSystem* StageEffects::find(std::string_view file) const {
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        // The first match decides if the table names a file twice.
        if (file == spots_[i].file) return added_[i];
    }
    return nullptr;
}
