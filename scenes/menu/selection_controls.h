// The controls the two selection scenes share: the home button at (180, 50), the sound button at
// (250, 50) and their three effects, added to the scene's layer the same way by both, and where
// their home button leads.
//
//   const SelectionControls c = addSelectionControls(*this, ads_);
//   home_ = c.home;
//   if (home_->boundingBox().contains(p)) leaveForTitle(*this);
// Missing pictures or particle files leave their control without effect. Main thread only.
#pragma once

namespace engine {
class Layer;
class ParticleSystem;
class Sprite;
}  // namespace engine
class Music;

struct SelectionControls {
    engine::Sprite* home = nullptr;                 // "home", z 1
    engine::ParticleSystem* dressUpEnd = nullptr;   // at the centre, z 5, stopped
    engine::ParticleSystem* touchEffect = nullptr;  // at the centre, z 6, stopped
    engine::ParticleSystem* dressExp = nullptr;     // under the sound button's side, z 6, stopped
};

SelectionControls addSelectionControls(engine::Layer& layer, Music& music);

// The home button's way back to the title screen: the touch lock off first, the layer's intro
// stopped, then the tap sound; nothing while the title screen is not in the game.
void leaveForTitle(engine::Layer& layer);
