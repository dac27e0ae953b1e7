// The ten particle effects the board selection, the shops and the cashier counter all carry,
// written once: made from their files at set-up, put on the layer (z 6) and stopped when the
// scene becomes active. Most are never started again; a scene restarts the few it uses.
//
//   effects_.load();                                            // in init()
//   effects_.addTo(*this);                                      // in onEnter()
//   dropBurst_ = effects_.find("particles/explosion_1.plist");  // null before addTo or if missing
// A missing file leaves its effect out. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string_view>

namespace engine {
class Layer;
class ParticleSystem;
}  // namespace engine

class StageEffects {
public:
    StageEffects();
    ~StageEffects();

    void load();
    void addTo(engine::Layer& layer);
    engine::ParticleSystem* find(std::string_view file) const;

    static constexpr std::size_t kCount = 10;

private:
    std::array<std::unique_ptr<engine::ParticleSystem>, kCount> made_;
    std::array<engine::ParticleSystem*, kCount> added_{};
};
