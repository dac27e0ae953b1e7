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

SelectionControls addSelectionControls(Layer& layer, Music& music) {
    SelectionControls c;
    auto home = std::make_unique<Sprite>("home.png");
    home->setName("home");
    home->placeAt({180, 50});
    c.home = layer.addChild(std::move(home), 1);
    music.addSoundButton(250, 50, &layer);
    c.dressUpEnd = scenesetup::addStopped(
        layer, ParticleSystem::fromFile("particles/DressUpEnd.plist"), {480, 320}, 5);
    c.touchEffect = scenesetup::addStopped(
        layer, ParticleSystem::fromFile("particles/tinyExp.plist"), {480, 320}, 6);
    c.dressExp = scenesetup::addStopped(layer, ParticleSystem::fromFile("particles/dressExp.plist"),
                                        {510, 50}, 6);
    return c;
}

void leaveForTitle(Layer& layer) {
    leaveScene(layer, {.to = scenename::mainMenu,
                       .lockOff = TouchLockOff::first,
                       .stopActions = true,
                       .sound = "sounds/selection.mp3"});
}
