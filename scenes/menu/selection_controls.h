// The controls the two selection scenes share: the home button at (180, 50), the sound button at
// (250, 50) and their three effects, added to the scene's layer the same way by both, and where
// their home button leads.
//
//   const SelectionControls c = addSelectionControls(*this, ads_);
//   home_ = c.home;
//   if (home_->boundingBox().contains(p)) leaveForTitle(*this, ads_);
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

// The home button's way back to the title screen, in its order: the touch lock off, the layer's
// intro stopped, effects stopped, the tap sound, every listener removed, then the title screen
// behind an interstitial.
void leaveForTitle(engine::Layer& layer, Music& music);
