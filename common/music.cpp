/*
 * Forwards each call to the free function that does the work; the music switch is not consulted in
 * any of them.
 */
#include "common/music.h"

#include "common/node_shake.h"
#include "common/scene_switch.h"
#include "common/sound_effects.h"
#include "common/touch_lock.h"
#include "engine/graph/scene.h"

void Music::playEffect(const std::string& path, bool loop) {
    effects::play(path, loop);
}

void Music::stopAllEffect() {
    effects::stopAll();
}

void Music::runScene(std::unique_ptr<engine::Scene> scene) {
    fadeToScene(std::move(scene));
}

void Music::runWithInterScene(std::unique_ptr<engine::Scene> scene) {
    fadeToScene(std::move(scene));
}

void Music::enableSceneTouch() {
    touchlock::switchOn();
}

void Music::disableSceneTouch() {
    touchlock::switchOff();
}

// A null node may be passed: shakeForever returns without doing anything.
void Music::shakeNode(engine::Node* node, float dx, float dy, engine::Seconds duration) {
    shakeForever(node, {dx, dy}, duration);
}
