/*
 * Builds a scene whose layer loads a layout, keeps plain pointers into its node tree, and turns
 * touches into scene changes. Set-up leaves the timelines paused, entering adds the ad and exit
 * parts, and a timed sequence started once the scene is ready sets the animations going. A touch
 * is handled by comparing its position with the bounding boxes of nodes found in set-up. The null
 * checks let touches and timed steps carry on when a node, effect or timeline is absent.
 */
#include "scenes/menu/character_selection.h"

#include "common/keys.h"
#include "common/scene_names.h"
#include "common/scene_setup.h"
#include "common/scene_switch.h"
#include "engine/content/layout.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/graph/actions.h"
#include "engine/graph/physics.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "promotion/root.h"
#include "scenes/menu/selection_controls.h"

using namespace engine;

namespace {
constexpr const char* kTap = "sounds/selection.mp3";
}  // namespace

std::unique_ptr<Scene> GamePlayScenceSelection::createScene() {
    // The scene comes first because the layer's constructor takes its physics world. When init()
    // fails, the two unique_ptrs free what was built so far.
    auto scene = std::make_unique<Scene>(WithPhysics::yes);
    auto layer = std::make_unique<GamePlayScenceSelection>(scene->physicsWorld());
    if (!layer->init()) return nullptr;
    scene->addChild(std::move(layer));
    return scene;
}

bool GamePlayScenceSelection::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    // The pointer is already in world_, so this call matters for the screen border it adds, which
    // goes up even when there is no world.
    setPhyWorld(world_);
    if (world_) {
        // Nothing touches anything here: every contact is turned down.
        world_->setContactListener([](const Contact&) { return false; });
    }
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);

    auto root = loadLayout("selectionScene.csb");
    root->placeAt({480, 320});
    root->setAnchor({0.5f, 0.5f});
    root_ = addChild(std::move(root), 0);
    rootTimeline_ = scenesetup::runPaused(root_, "selectionScene.csb");

    // The lights have a timeline of their own, apart from the root's, so their loop can run while
    // the girls are animated.
    lights_ = root_->childByName("lights");
    lightsTimeline_ = scenesetup::runPaused(lights_, "lightsLayer.csb");
    // Index 0 holds "character1" and index 2 holds "character3"; onTouchBegan() tests them by the
    // same zero-based index.
    for (int i = 0; i < 3; ++i) {
        characters_[i] = root_->childByName("character" + std::to_string(i + 1));
    }
    LoadButton();
    return true;
}

void GamePlayScenceSelection::setPhyWorld(PhysicsWorld* world) {
    world_ = world;
    scenesetup::addScreenBorder(*this, engine::director().visibleSize(), {480, 320});
}

void GamePlayScenceSelection::LoadButton() {
    // ads_ is passed as the Music, so the sound button is set up through the same object that
    // plays this scene's voice.
    const SelectionControls c = addSelectionControls(*this, ads_);
    home_ = c.home;
    dressUpEnd_ = c.dressUpEnd;
    touchEffect_ = c.touchEffect;
    dressExp_ = c.dressExp;
}

void GamePlayScenceSelection::onEnter() {
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);
    exit_ = exitMenu::addOnTop(*this);
    Layer::onEnter();
}

void GamePlayScenceSelection::onReady() {
    Layer::onReady();
    ads_.playEffect("sounds/speaking-sound/choose-girl.MP3", false);
    // The delays add up: the entrance starts after 1 second and both loops after 1 + 2 = 3
    // seconds. The entrance and the scaling loop share rootTimeline_, so a longer entrance needs a
    // longer second delay.
    run(sequence(delay(1.0), call([this] {
                     if (rootTimeline_) rootTimeline_->play("charactersInAnim", false);
                 }),
                 delay(2.0), call([this] {
                     if (lightsTimeline_) lightsTimeline_->play("lightsMovingAnim", true);
                     if (rootTimeline_) rootTimeline_->play("charactersScaleAnim", true);
                 })));
}

void GamePlayScenceSelection::leaveForBoards(bool stopIntro) {
    // The first girl leaves the intro running and the lock on until the listeners are gone; the
    // other two switch the lock off first and stop the intro.
    leaveScene(*this, {.to = scenename::boards,
                       .lockOff = stopIntro ? TouchLockOff::first : TouchLockOff::afterEffects,
                       .stopActions = stopIntro,
                       .sound = kTap});
}

bool GamePlayScenceSelection::onTouchBegan(const Touch& touch) {
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    const Vec2 p = toNodeSpace(touch.location);
    if (touchEffect_) {
        touchEffect_->setPosition(p);
        touchEffect_->resetSystem();
    }
    // Every button is tested: a point inside two of them triggers both, in this order.
    if (home_ && home_->boundingBox().contains(p)) leaveForTitle(*this);
    // A girl the layout did not supply is a null entry and can never be hit.
    auto hit = [&](int i) {
        const Node* girl = characters_[i];
        return girl && girl->boundingBox().contains(p);
    };
    if (hit(0)) leaveForBoards(false);
    if (hit(1)) leaveForBoards(true);
    if (hit(2)) leaveForBoards(true);
    // Claims the touch even when nothing was hit, so that the effect can follow the finger and
    // stop when it lifts.
    return true;
}

void GamePlayScenceSelection::onTouchMoved(const Touch& touch) {
    if (touchEffect_) touchEffect_->placeAt(toNodeSpace(touch.location));
}

void GamePlayScenceSelection::onTouchEnded(const Touch&) {
    if (touchEffect_) touchEffect_->stopSystem();
}
