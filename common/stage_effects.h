// The particle effects the board selection, the shops and the cashier counter all carry, the
// table's stage list (effects_table.h, common/effects.json): made from their files at set-up, put
// on the layer and stopped when the scene becomes active. Most are never started again; a scene
// restarts the few it uses.
//
//   effects_.load();                                            // in init()
//   effects_.addTo(*this);                                      // in onEnter()
//   dropBurst_ = effects_.find("particles/explosion_1.plist");  // null before addTo or if missing
// A missing file leaves its effect out; a table that cannot be read, all of them. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/effects_table.h"

namespace engine {
class Layer;
class ParticleSystem;
}  // namespace engine

class StageEffects {
public:
    // `table` must outlive this.
    explicit StageEffects(const EffectsTable& table = effectsTable());
    ~StageEffects();

    void load();
    void addTo(engine::Layer& layer);
    engine::ParticleSystem* find(std::string_view file) const;

private:
    const std::vector<EffectSpot>& spots_;
    std::vector<std::unique_ptr<engine::ParticleSystem>> made_;
    std::vector<engine::ParticleSystem*> added_;
};
