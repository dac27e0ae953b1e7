#include "promotion/root.h"

#include "engine/platform/java_bridge.h"

Root* Root::RootObject = nullptr;

Root* Root::get() {
    if (!RootObject) RootObject = new Root();
    return RootObject;
}

Root::Root() {
    if (auto id =
            engine::JavaBridge::shared().callStaticString("getUniqueID", "()Ljava/lang/String;")) {
        deviceId_ = *id;
    }
}

void Root::loadAds(int kind) {
    engine::JavaBridge::shared().callStaticVoid("loadAd", "(I)V", {kind});
}

void Root::showAds(int kind) {
    engine::JavaBridge::shared().callStaticVoid("showAd", "(I)V", {kind});
}

void Root::hideAds(int kind) {
    engine::JavaBridge::shared().callStaticVoid("hideAd", "(I)V", {kind});
}
