// The controls the two selection scenes share: the home button at (180, 50), the sound button at
// (250, 50) and their three effects (the effects table's selectionControls, effects_table.h),
// added to the scene's layer the same way by both, and where their home button leads.
//
//   const SelectionControls c = addSelectionControls(*this, ads_);
//   home_ = c.home;
//   if (home_->boundingBox().contains(p)) leaveForTitle(*this);
// Missing pictures or particle files leave their control without effect, and a table that cannot
// be read the three effects out (null). Main thread only.
#pragma once

#include "common/effects_table.h"

namespace engine {
class Layer;
class ParticleSystem;
class Sprite;
}  // namespace engine
class Music;

struct SelectionControls {
    engine::Sprite* home = nullptr;  // "home", z 1
    // Where the table puts them, stopped.
    engine::ParticleSystem* dressUpEnd = nullptr;
    engine::ParticleSystem* touchEffect = nullptr;
    engine::ParticleSystem* dressExp = nullptr;
};

// `effects` is read while they are added.
SelectionControls addSelectionControls(engine::Layer& layer, Music& music,
                                       const EffectsTable& effects = effectsTable());

// The home button's way back to the title screen: the touch lock off first, the layer's intro
// stopped, then the tap sound; nothing while the title screen is not in the game.
void leaveForTitle(engine::Layer& layer);
