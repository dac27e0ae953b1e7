/*
 * Keeps one lazily made object that forwards ad requests to static Java methods by name and
 * signature, and reads the device id once, in its constructor. After a teardown has deleted the
 * object, the next get() builds a new one and reads the id again.
 */
#include "promotion/root.h"

#include "engine/platform/java_bridge.h"
#include "engine/system/engine.h"

Root* Root::RootObject = nullptr;

Root* Root::get() {
    if (!RootObject) {
        RootObject = new Root();
        // It belongs to the engine it was made under (its Java bridge): that engine's end clears
        // it.
        if (engine::Engine* e = engine::Engine::current()) {
            // Registered once per object, since only the creating call gets here. Without a
            // current engine there is no hook, and the object stays for later callers.
            e->atTeardown([] {
                delete RootObject;
                RootObject = nullptr;
            });
        }
    }
    return RootObject;
}

Root::Root() {
    // An empty answer leaves deviceId_ at the initial value given in the header.
    if (auto id = engine::javaBridge().callStaticString("getUniqueID", "()Ljava/lang/String;")) {
        deviceId_ = *id;
    }
}

void Root::loadAds(int kind) {
    engine::javaBridge().callStaticVoid("loadAd", "(I)V", {kind});
}

void Root::showAds(int kind) {
    engine::javaBridge().callStaticVoid("showAd", "(I)V", {kind});
}

void Root::hideAds(int kind) {
    engine::javaBridge().callStaticVoid("hideAd", "(I)V", {kind});
}
