#include "app/app_delegate.h"

#include "common/keys.h"
#include "common/scene_switch.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/files.h"
#include "engine/platform/kv_store.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/promotion.h"
#include "scenes/cake/cake_making.h"
#include "scenes/cashier/cashier_items.h"
#include "scenes/menu/board_selection.h"
#include "scenes/menu/character_selection.h"
#include "scenes/menu/main_menu.h"
#include "scenes/shopping/crockery_shopping.h"
#include "scenes/shopping/grocery_shopping.h"
#include "scenes/shopping/vegn_fruits_shopping.h"

using namespace engine;

void AppDelegate::initContextAttributes() {
    Application::setContextAttributes({.red = 8,
                                       .green = 8,
                                       .blue = 8,
                                       .alpha = 8,
                                       .depth = 24,
                                       .stencil = 8,
                                       .multisamplingCount = 0});
}

bool AppDelegate::didFinishLaunching() {
    auto& director = engine::director();
    // 1. A view the platform made already is kept as it is.
    if (!director.view()) director.setView(std::make_unique<View>(View{.name = "thisGame"}));
    // 2-4.
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 30);
    director.setDesignResolution({960, 640}, ResolutionPolicy::ExactFit);
    // 5. Appended after the resource root, in this order.
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) {
        engine::files().addSearchPath(path);
    }
    // 6-9 in one commit: the launch's writes (the title screen's, the four resets, the touch lock
    // its exit dialog switches on) wait for the disk once at most, and are traced in their places
    // once stored.
    auto& store = engine::store();
    store.inOneCommit([&] {
        // 6. Built before the keys of the run are reset, so it sees what the last run left.
        std::unique_ptr<Scene> first = MainMenu::createScene();
        // 7.
        store.setBool(keys::downloadBigBanner, false);
        store.setBool(keys::downloadmoreapps, false);
        store.setBool(keys::dDone, false);
        store.setBool(keys::exitVisible, false);
        // 8.
        Promotion::get()->callforMoreApps();
        Promotion::get()->callForLinks();
        // 9. No transition for the first scene.
        director.runWithScene(std::move(first));
    });
    return true;
}

void AppDelegate::didEnterBackground() {
    engine::director().stopAnimation();
}

void AppDelegate::willEnterForeground() {
    engine::director().startAnimation();
}

void minimartNativeStart() {
    // Installing does not launch: didFinishLaunching is a separate call on the installed instance
    // and must follow this one.
    Application::install(std::make_unique<AppDelegate>());
}

engine::EngineSettings minimartEngineSettings() {
    return {.name = "minimart",
            .windowTitle = "Minimart",
            .javaActivityClass = "com/minimart/app/AppActivity"};
}

void registerScenes() {
    registerScenes(cashierTable());
}

void registerScenes(const CashierData& cashier) {
    auto& registry = engine::sceneRegistry();
    registry.add<MainMenu>();
    registry.add<GamePlayScenceSelection>();
    registry.add<GamePlayScenceSelectionSecond>();
    registry.add<GamePlaySceneGroceryShopping>();
    registry.add<GamePlaySceneVegnFruitsShopping>();
    registry.add<GamePlaySceneCakeMaking>();
    registry.add<GamePlaySceneCrockeryShopping>();
    if (!cashier.customers.empty()) {
        registry.add(std::string(GamePlaySceneCashierItems::kClassName),
                     [&cashier] { return GamePlaySceneCashierItems::createSceneWith(cashier); });
    }
}

void leaveFirstScene() {
    takeLeavingSteps(nullptr, {.lockOff = TouchLockOff::afterEffects});
}
