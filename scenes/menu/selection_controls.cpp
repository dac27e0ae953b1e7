/*
 * Puts the shared home button, sound button and effects on a layer and hands back plain pointers
 * to the button and effects, so that the calling scene can test touches and drive the effects
 * itself.
 */
#include "scenes/menu/selection_controls.h"

#include <memory>

#include "common/music.h"
#include "common/scene_names.h"
#include "common/scene_setup.h"
#include "common/scene_switch.h"
#include "engine/content/particle_system.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"

using namespace engine;

SelectionControls addSelectionControls(Layer& layer, Music& music, const EffectsTable& effects) {
    SelectionControls c;
    auto home = std::make_unique<Sprite>("home.png");
    home->setName("home");
    home->placeAt({180, 50});
    // The layer owns the sprite from here on; the returned pointer is good only while the layer
    // keeps it.
    c.home = layer.addChild(std::move(home), 1);
    music.addSoundButton(250, 50, &layer);
    // Added in this order, the scenes' node trees' own. A table that could not be read names no
    // file, and its effects stay out.
    const auto add = [&layer](const EffectSpot& e) -> ParticleSystem* {
        if (e.file.empty()) return nullptr;
        return scenesetup::addStopped(layer, ParticleSystem::fromFile(e.file), e.at, e.z);
    };
    c.dressUpEnd = add(effects.dressUpEnd);
    c.touchEffect = add(effects.touchEffect);
    c.dressExp = add(effects.dressExp);
    return c;
}

void leaveForTitle(Layer& layer) {
    // Stopping the layer's actions also drops timed steps still waiting in its intro sequence.
    leaveScene(layer, {.to = scenename::mainMenu,
                       .lockOff = TouchLockOff::first,
                       .stopActions = true,
                       .sound = "sounds/selection.mp3"});
}
