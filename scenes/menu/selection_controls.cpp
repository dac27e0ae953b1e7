#include "scenes/menu/selection_controls.h"

#include <memory>

#include "common/music.h"
#include "common/scene_setup.h"
#include "engine/content/particle_system.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"
#include "engine/graph/sprite.h"
#include "engine/system/engine.h"
#include "scenes/menu/main_menu.h"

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

void leaveForTitle(Layer& layer, Music& music) {
    music.disableSceneTouch();
    layer.stopActions();
    music.stopAllEffect();
    music.playEffect("sounds/selection.mp3", false);
    engine::events().removeAll();
    music.runWithInterScene(MainMenu::createScene());
}
