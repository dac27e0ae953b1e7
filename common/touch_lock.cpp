/*
 * Holds no state of its own: each call reads or writes one boolean in the engine's key-value
 * store.
 */
#include "common/touch_lock.h"

#include "common/keys.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"

namespace touchlock {

bool isOn() {
    return engine::store().getBool(keys::touchState, true);
}

void switchOn() {
    engine::store().setBool(keys::touchState, true);
}

void switchOff() {
    engine::store().setBool(keys::touchState, false);
}

}  // namespace touchlock
