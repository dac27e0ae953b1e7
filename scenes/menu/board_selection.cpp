#include "scenes/menu/board_selection.h"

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
#include "scenes/menu/board_table.h"
#include "scenes/menu/selection_controls.h"

using namespace engine;

std::unique_ptr<Scene> GamePlayScenceSelectionSecond::createScene() {
    return createSceneWith(boardTable());
}

std::unique_ptr<Scene> GamePlayScenceSelectionSecond::createSceneWith(const BoardTable& table,
                                                                      const EffectsTable& effects) {
    auto scene = std::make_unique<Scene>(WithPhysics::yes);
    auto layer =
        std::make_unique<GamePlayScenceSelectionSecond>(scene->physicsWorld(), table, effects);
    if (!layer->init()) return nullptr;
    scene->addChild(std::move(layer));
    return scene;
}

GamePlayScenceSelectionSecond::GamePlayScenceSelectionSecond(PhysicsWorld* world,
                                                             const BoardTable& table,
                                                             const EffectsTable& effects)
    : table_(table), effects_(effects), world_(world), parked_(effects) {}
GamePlayScenceSelectionSecond::~GamePlayScenceSelectionSecond() = default;

bool GamePlayScenceSelectionSecond::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    setPhyWorld(world_);
    if (world_) {
        // Nothing touches anything here: every contact is turned down.
        world_->setContactListener([](const Contact&) { return false; });
    }
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);

    auto root = loadLayout(table_.layout);
    root->placeAt({480, 320});
    root->setAnchor({0.5f, 0.5f});
    root_ = addChild(std::move(root), 0);
    rootTimeline_ = scenesetup::runPaused(root_, table_.layout);

    // Not parked at a frame: the badges' own fields are their rest until they start to blink.
    numbers_ = root_->childByName("numbers");
    if (numbers_) {
        numbersTimeline_ = runTimeline(*numbers_, loadTimeline(table_.numbersLayout));
    }
    boards_.assign(table_.boards.size(), nullptr);
    for (std::size_t i = 0; i < boards_.size(); ++i) {
        boards_[i] = numbers_ ? numbers_->childByName(table_.boards[i].node) : nullptr;
    }
    parked_.load();
    LoadButton();
    return true;
}

void GamePlayScenceSelectionSecond::setPhyWorld(PhysicsWorld* world) {
    world_ = world;
    scenesetup::addScreenBorder(*this, engine::director().visibleSize(), {480, 320});
}

void GamePlayScenceSelectionSecond::LoadButton() {
    const SelectionControls c = addSelectionControls(*this, ads_, effects_);
    home_ = c.home;
    dressUpEnd_ = c.dressUpEnd;
    touchEffect_ = c.touchEffect;
    dressExp_ = c.dressExp;
}

void GamePlayScenceSelectionSecond::onEnter() {
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);
    exit_ = exitMenu::addOnTop(*this);
    parked_.addTo(*this);
    Layer::onEnter();
}

void GamePlayScenceSelectionSecond::onReady() {
    Layer::onReady();
    ads_.playEffect(table_.greeting, false);
    run(sequence(delay(0.5), call([this] {
                     if (rootTimeline_) rootTimeline_->play("charactersMovingAnim", true);
                 }),
                 delay(2.0), call([this] {
                     if (numbersTimeline_) numbersTimeline_->play("numbersBlinkAnim", true);
                 })));
}

void GamePlayScenceSelectionSecond::openBoard(std::size_t i) {
    const BoardRow& board = table_.boards[i];
    // The intro goes on: its callbacks may still fire here during the fade, on this scene's own
    // timelines only.
    if (leaveScene(*this, {.to = board.scene,
                           .lockOff = TouchLockOff::afterEffects,
                           .sound = board.voice.c_str()})) {
        return;
    }
    // While the activity is not in the game (logged by the registry) the child still hears what
    // the board is, and the boards stay as they are instead of going deaf for a switch that
    // cannot happen.
    ads_.stopAllEffect();
    ads_.playEffect(board.voice, false);
}

bool GamePlayScenceSelectionSecond::onTouchBegan(const Touch& touch) {
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    const Vec2 p = toNodeSpace(touch.location);
    if (touchEffect_) {
        touchEffect_->setPosition(p);
        touchEffect_->resetSystem();
    }
    // Every button is tested: a point inside two of them triggers both, in this order.
    if (home_ && home_->boundingBox().contains(p)) leaveForTitle(*this);
    // A board's box is in the space of "numbers", which the layout lays over the screen unmoved.
    for (std::size_t i = 0; i < boards_.size(); ++i) {
        if (boards_[i] && boards_[i]->boundingBox().contains(p)) openBoard(i);
    }
    return true;
}

void GamePlayScenceSelectionSecond::onTouchMoved(const Touch& touch) {
    if (touchEffect_) touchEffect_->placeAt(toNodeSpace(touch.location));
}

void GamePlayScenceSelectionSecond::onTouchEnded(const Touch&) {
    if (touchEffect_) touchEffect_->stopSystem();
}
