/*
 * Builds a physics-enabled scene around a layer that empties the shared texture cache, then adds a
 * sound button.
 */
#include "app/first_scene.h"

#include "engine/texture.h"

std::unique_ptr<engine::Scene> FirstScene::createScene() {
    return engine::makeScene<FirstScene>(engine::WithPhysics::yes);
}

bool FirstScene::init() {
    if (!engine::Layer::init()) return false;
    engine::TextureCache::shared().removeAll();
    music_.addSoundButton(50, 70, this);
    return true;
}
