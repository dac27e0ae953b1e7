/*
 * Looks the target up, takes the leaving steps on the old scene, then builds the new scene and
 * fades to it. The steps cannot be undone, which is why the lookup comes first.
 */
#include "common/scene_switch.h"

#include <string>

#include "common/sound_effects.h"
#include "common/touch_lock.h"
#include "engine/core/time.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

namespace {
constexpr engine::Seconds kFade = 0.5;
}  // namespace

void fadeToScene(std::unique_ptr<engine::Scene> scene) {
    engine::director().replaceScene(std::move(scene), kFade);
}

void takeLeavingSteps(engine::Layer* layer, const Leaving& how) {
    if (how.lockOff == TouchLockOff::first) touchlock::switchOff();
    if (how.stopActions && layer) layer->stopActions();
    effects::stopAll();
    engine::events().removeAll();
    if (how.lockOff == TouchLockOff::afterEffects) touchlock::switchOff();
    // Must follow stopAll(), which would cut this sound off.
    if (how.sound) effects::play(how.sound);
    // Calling an empty std::function would throw, hence the test.
    if (how.beforeSwitch) how.beforeSwitch();
}

bool leaveScene(engine::Layer& layer, const Leaving& how) {
    const engine::SceneRegistry::Factory* build =
        engine::sceneRegistry().target(std::string(how.to));
    if (!build) return false;
    takeLeavingSteps(&layer, how);
    // Built only now: removeAll() would have taken the new scene's listeners too.
    fadeToScene((*build)());
    return true;
}
