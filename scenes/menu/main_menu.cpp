/*
 * Runs the title screen in three stages. Set-up loads the layout and effects into owning pending
 * pointers and finds the buttons, entering moves those nodes onto the layer, and a short delay
 * after the scene is ready starts the animations and the welcome voice. The plain pointers taken
 * in set-up stay usable because moving a unique_ptr changes the owner and not the node. Touches
 * are first checked against the stored ad flag, then against the play, rate and more-apps buttons
 * in turn.
 */
#include "scenes/menu/main_menu.h"

#include "common/keys.h"
#include "common/parental_gate.h"
#include "common/scene_names.h"
#include "common/scene_setup.h"
#include "common/scene_switch.h"
#include "engine/content/layout.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/graph/actions.h"
#include "engine/platform/kv_store.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "promotion/promotion.h"
#include "promotion/root.h"

using namespace engine;

namespace {
constexpr const char* kTap = "sounds/selection.mp3";
constexpr const char* kMoreAppsTap = "sounds/updated/selection.mp3";
}  // namespace

std::unique_ptr<Scene> MainMenu::createScene() {
    return makeScene<MainMenu>(WithPhysics::yes);
}

bool MainMenu::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();

    auto& store = engine::store();
    // A missing flag reads as false, so the call is made the first time and skipped once the flag
    // is stored. The flag is written before the call, so a request that comes to nothing is not
    // repeated.
    if (!store.getBool(keys::dDone, false)) {
        store.setBool(keys::dDone, true);
        Promotion::get()->callforMoreApps();
    }
    Root::get()->hideAds(1);
    adShowing_ = false;

    // The border is 200 units taller than the screen; nothing here moves under physics.
    const Size visible = engine::director().visibleSize();
    // A visible size of 960 by 640 gives a border of 960 by 840 centred at (480, 420): the bottom
    // edge stays at 0 and all the extra height is at the top.
    const Size border{visible.width, visible.height + 200};
    scenesetup::addScreenBorder(*this, border, {border.width / 2, border.height / 2});
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);

    pendingTouch_ = ParticleSystem::fromFile("particles/playHeart.plist");
    pendingStars_ = ParticleSystem::fromFile("particles/stars.plist");
    pendingShine_ = ParticleSystem::fromFile("particles/shineStar.plist");

    pendingRoot_ = loadLayout("mainScene.csb");
    pendingRoot_->placeAt({0, 0});
    // Taken before ownership moves to the layer in onEnter(); the lookups below and the touch
    // handlers rely on it.
    root_ = pendingRoot_.get();
    rootTimeline_ = scenesetup::runPaused(root_, "mainScene.csb");

    music_.playbackGroundMusic("bg.mp3");

    playBtn_ = root_->childByName("playBtn");
    playBtnTimeline_ = scenesetup::runPaused(playBtn_, "playBtn.csb");
    moreApps_ = root_->childByName("moreApps");
    moreAppsTimeline_ = scenesetup::runPaused(moreApps_, "moreApps.csb");
    title_ = root_->childByName("title");
    titleTimeline_ = scenesetup::runPaused(title_, "title.csb");
    return true;
}

void MainMenu::onEnter() {
    music_.addSoundButton(50, 70, this);
    // Each pending pointer is empty after its move, so the checks cover both a node that was not
    // made and one already handed over.
    if (pendingTouch_)
        touchEffect_ = scenesetup::addStopped(*this, std::move(pendingTouch_), {320, 480}, 6);
    if (pendingShine_)
        shine_ = scenesetup::addStopped(*this, std::move(pendingShine_), {290, 220}, 6);
    if (pendingStars_) {
        // The ambient stars run for as long as the scene lives.
        pendingStars_->placeAt({320, 480});
        stars_ = addChild(std::move(pendingStars_), 6);
    }
    // Added after the effects but at z 0, so the layout is drawn behind them at z 6.
    if (pendingRoot_) addChild(std::move(pendingRoot_), 0);
    exit_ = exitMenu::addOnTop(*this);
    Layer::onEnter();
}

void MainMenu::onReady() {
    Layer::onReady();
    // The four animations have separate timelines and do not cut each other off. The characters
    // come in once, while the title and the two buttons loop.
    run(sequence(delay(0.5), call([this] {
                     if (rootTimeline_) rootTimeline_->play("charactersInAnim", false);
                     if (titleTimeline_) titleTimeline_->play("titleAnim", true);
                     if (moreAppsTimeline_) moreAppsTimeline_->play("moreAppsAnim", true);
                     if (playBtnTimeline_) playBtnTimeline_->play("playBtnAnim", true);
                     music_.playEffect("sounds/welcome.mp3", false);
                 })));
}

bool MainMenu::onTouchBegan(const Touch& touch) {
    auto& store = engine::store();
    log(" __ %d  __ e = %d", store.getBool(keys::touchState, true) ? 1 : 0, 0);
    adShowing_ = store.getBool(keys::isAdShowing, false);
    music_.playEffect(kTap, false);
    // Declining the touch while an ad shows keeps the buttons and the heart effect out of it; the
    // tap sound above has already played.
    if (adShowing_) return false;

    const Vec2 p = toNodeSpace(touch.location);
    if (touchEffect_) {
        touchEffect_->resetSystem();
        touchEffect_->setPosition(p);
    }

    if (playBtn_ && playBtn_->boundingBox().contains(p)) {
        // Claimed whether or not the girls' stage is in the game.
        leaveScene(*this,
                   {.to = scenename::girls, .lockOff = TouchLockOff::afterEffects, .sound = kTap});
        // Returning here keeps a tap on the play button from also opening a store page when the
        // boxes overlap.
        return true;
    }
    // Looked up afresh at every touch, unlike the other buttons; a missing root or node gives null
    // and the test is skipped.
    if (Node* rate = root_ ? root_->childByName("rateUs") : nullptr;
        rate && rate->boundingBox().contains(p)) {
        // Silences whatever is still sounding, such as the welcome voice and the tap begun above,
        // and then plays the tap again from its start.
        music_.stopAllEffect();
        music_.playEffect(kTap, false);
        ParentalGate::openLink(*this, MINIMART_STORE_PAGE);
    }
    if (moreApps_ && moreApps_->boundingBox().contains(p)) {
        music_.stopAllEffect();
        music_.playEffect(kMoreAppsTap, false);
        ParentalGate::openLink(*this, MINIMART_PROMOTED_APP_PAGE);
    }
    return true;
}

void MainMenu::onTouchMoved(const Touch& touch) {
    if (touchEffect_) touchEffect_->placeAt(toNodeSpace(touch.location));
}

void MainMenu::onTouchEnded(const Touch&) {
    if (touchEffect_) touchEffect_->stopSystem();
}
