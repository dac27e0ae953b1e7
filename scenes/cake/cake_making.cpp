// The cake decorating scene: its set-up, its entry, the idle sparkles, the grid and the touches.
// Placing a decoration and the snapshot are in cake_decoration.cpp.
#include "scenes/cake/cake_making.h"

#include "common/keys.h"
#include "common/scene_names.h"
#include "common/scene_setup.h"
#include "common/scene_switch.h"
#include "engine/content/layout.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/graph/actions.h"
#include "engine/graph/physics.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "promotion/root.h"
#include "scenes/cake/cake_tables.h"

using namespace engine;
using namespace cake;

namespace {

constexpr const char* kLayout = "cakeMakingLevel3.csb";
constexpr const char* kTap = "sounds/selection.mp3";
constexpr const char* kDecorations[] = {"cakeUpperPart", "cream",  "decor2", "decor3", "decor4",
                                        "decor5",        "decor6", "decor7", "decor8"};

std::string choiceVoice(int r) {
    return "sounds/speaking-sound/randomly-apply-on-cake-decoration (" + std::to_string(r) +
           ").mp3";
}

}  // namespace

std::unique_ptr<Scene> GamePlaySceneCakeMaking::createScene() {
    auto scene = std::make_unique<Scene>(WithPhysics::yes);
    auto layer = std::make_unique<GamePlaySceneCakeMaking>(scene->physicsWorld());
    if (!layer->init()) return nullptr;
    scene->addChild(std::move(layer));
    return scene;
}

bool GamePlaySceneCakeMaking::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    busy_ = false;
    setPhyWorld(world_);
    if (world_) {
        // Nothing here moves under physics: every contact is turned down.
        world_->setContactListener([](const Contact&) { return false; });
    }
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);

    // Covers whatever might show above the design area on a screen that stretches further.
    auto black = std::make_unique<Sprite>("black.png");
    black->setAnchor({0, 0});
    black->setScale(9.8f, 10);
    black->placeAt({0, 640});
    addChild(std::move(black), 20);

    categoryEnabled_ = {false, false, false};
    currentPage_ = 0;
    currentCategory_ = 0;
    cellsActive_ = false;

    root_ = addChild(loadLayout(kLayout), 0);
    timeline_ = scenesetup::runPaused(root_, kLayout);

    for (std::size_t i = 0; i < decorations_.size(); ++i) {
        decorations_[i] = root_->findByName(kDecorations[i]);
    }
    for (int c = 0; c < kCategoryCount; ++c) {
        items_[c] = root_->childByName("item" + std::to_string(c));
        targets_[c] = root_->findByName(kCategories[c].target);
    }
    itemBoard_ = root_->childByName("itemBoard");
    grid_ = root_->childByName("grid");
    if (grid_) {
        pageForward_ = grid_->childByName("gridbtn0");
        pageBack_ = grid_->childByName("gridbtn1");
    }

    categoryCount_ = kCategoryCount;
    pageCount_ = kPageCount;
    cellCount_ = kCellCount;
    for (int c = 0; c < categoryCount_; ++c) folders_[c] = kCategories[c].folder;

    for (int c = 0; c < categoryCount_; ++c) {
        for (int p = 0; p < pageCount_; ++p) {
            for (int k = 0; k < cellCount_; ++k) {
                const int n = option(p, k);
                auto thumb = std::make_unique<Sprite>(thumbnailOf(folders_[c], n));
                thumb->setName("thumb" + std::to_string(c) + "_" + std::to_string(n));
                thumb->placeAt(kCells[k]);
                thumb->setTag(n - 1);
                cells_[c][p][k] = grid_ ? grid_->addChild(std::move(thumb), 2) : nullptr;
            }
        }
    }
    LoadButton();
    return true;
}

void GamePlaySceneCakeMaking::setPhyWorld(PhysicsWorld* world) {
    world_ = world;
    scenesetup::addScreenBorder(*this, engine::director().visibleSize(), {480, 320});
}

void GamePlaySceneCakeMaking::LoadButton() {
    auto button = [this](const char* name, Vec2 at, int z) {
        auto sprite = std::make_unique<Sprite>(std::string(name) + ".png");
        sprite->setName(name);
        sprite->placeAt(at);
        return addChild(std::move(sprite), z);
    };
    next_ = button("next", {870, 65}, 1);
    home_ = button("home", {65, 45}, 1);
    ads_.addSoundButton(785, 65, this);
    capture_ = button("capture", {65, 110}, 5);

    auto stopped = [this](const char* file, Vec2 at, int z) {
        return scenesetup::addStopped(*this, ParticleSystem::fromFile(file), at, z);
    };
    endSparkle_ = stopped("particles/DressUpEnd.plist", kEndSparkleAt, 12);
    trailA_ = stopped("particles/moveParticle.plist", {480, 320}, 6);
    trailB_ = stopped("particles/moveParticle.plist", {480, 320}, 6);
    for (int c = 0; c < kCategoryCount; ++c)
        bursts_[c] = stopped(kCategories[c].burst, kBurstAt, 6);
}

void GamePlaySceneCakeMaking::onEnter() {
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);
    // On the scene, above this layer: the dialog covers everything the layer draws, the capture
    // button and the sparkles included.
    Node* scene = parent();
    if (auto dialog = exitMenu::createExitMenu(nullptr, this); dialog && scene) {
        exit_ = scene->addChild(std::move(dialog), 1);
    }
    Layer::onEnter();
}

void GamePlaySceneCakeMaking::onReady() {
    Layer::onReady();
    ads_.playEffect("sounds/speaking-sound/cake-decorate-start.MP3", false);
    auto play = [this](const char* animation, bool loop) {
        return call([this, animation, loop] {
            if (timeline_) timeline_->play(animation, loop);
        });
    };
    run(sequence(delay(1.0), play("charactersIn", false), delay(1.0), play("btnsIn", false),
                 delay(1.0), play("btnsBlink", true), call([this] {
                     categoryEnabled_ = {true, true, true};
                 })));
    startIdleSparkles();
}

void GamePlaySceneCakeMaking::startIdleSparkles() {
    for (auto [sparkle, loop] : {std::pair{trailB_, &kTrailB}, std::pair{trailA_, &kTrailA}}) {
        if (!sparkle) continue;
        ParticleSystem* ps = sparkle;
        const SparkleLoop& l = *loop;
        ps->placeAt(l.home);
        ps->run(repeatForever(sequence(delay(2.0), call([ps] { ps->resetSystem(); }),
                                       moveTo(1.0, l.path[0]), moveTo(1.0, l.path[1]),
                                       moveTo(1.0, l.path[2]), moveTo(1.0, l.path[3]),
                                       call([ps, home = l.home] {
                                           ps->stopSystem();
                                           ps->placeAt(home);
                                       }),
                                       delay(l.rest))));
    }
}

void GamePlaySceneCakeMaking::gridFun() {
    for (int c = 0; c < categoryCount_; ++c) {
        for (int p = 0; p < pageCount_; ++p) {
            for (int k = 0; k < cellCount_; ++k) {
                if (cells_[c][p][k]) cells_[c][p][k]->setVisible(false);
            }
        }
    }
    ads_.stopAllEffect();
    for (int k = 0; k < cellCount_; ++k) {
        if (Sprite* cell = cells_[currentCategory_][currentPage_][k]) cell->setVisible(true);
    }
}

void GamePlaySceneCakeMaking::gridFunOut() {
    for (int c = 0; c < categoryCount_; ++c) {
        for (int p = 0; p < pageCount_; ++p) {
            for (int k = 0; k < cellCount_; ++k) {
                if (cells_[c][p][k]) cells_[c][p][k]->setVisible(false);
            }
        }
    }
    if (!grid_) return;
    // A slide still under way gives way to this one.
    grid_->stopActions();
    grid_->run(easeBackInOut(moveTo(kGridSlide, kGridHidden)));
}

void GamePlaySceneCakeMaking::openCategory(int c) {
    currentCategory_ = c;
    if (grid_) {
        grid_->stopActions();
        grid_->run(easeBackInOut(moveTo(kGridSlide, kGridShown)));
    }
    busy_ = true;
    gridFun();
    ads_.playEffect(kTap, false);
    cellsActive_ = true;
    run(sequence(delay(0.5), call([this] { busy_ = false; })));
}

bool GamePlaySceneCakeMaking::onTouchBegan(const Touch& touch) {
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    if (busy_) return false;
    const Vec2 p = toNodeSpace(touch.location);
    const Vec2 inGrid = grid_ ? grid_->toNodeSpace(touch.location) : p;
    ads_.playEffect(kTap, false);

    // Every button is tested: a point inside two of them acts on both, in this order.
    // A target that is not in the game is logged by the registry, and the scene stays as it is.
    if (home_ && home_->boundingBox().contains(p)) {
        if (leaveScene(*this, {.to = scenename::boards,
                               .lockOff = TouchLockOff::first,
                               .stopActions = true,
                               .sound = kTap,
                               .beforeSwitch = [] {
                                   engine::store().setInt(keys::HandPointerPosition, 1);
                               }})) {
            leaving_ = true;
        }
    }
    if (capture_ && capture_->boundingBox().contains(p)) takeSnapshot();
    if (next_ && next_->boundingBox().contains(p)) {
        if (leaveScene(*this, {.to = scenename::crockery, .lockOff = TouchLockOff::afterEffects})) {
            leaving_ = true;
        }
    }

    for (int c = 0; c < kCategoryCount; ++c) {
        const Node* item = items_[c];
        if (categoryEnabled_[c] && item && item->boundingBox().contains(p) && item->isVisible()) {
            openCategory(c);
            return false;
        }
    }
    if (pageForward_ && pageForward_->isVisible() && pageForward_->boundingBox().contains(inGrid)) {
        currentPage_ = (currentPage_ + 1) % pageCount_;
        gridFun();
        return false;
    }
    if (pageBack_ && pageBack_->isVisible() && pageBack_->boundingBox().contains(inGrid)) {
        currentPage_ = currentPage_ == 0 ? pageCount_ - 1 : currentPage_ - 1;
        gridFun();
        return false;
    }
    if (!cellsActive_) return true;

    for (int page = 0; page < pageCount_; ++page) {
        for (int k = 0; k < cellCount_; ++k) {
            const Sprite* cell = cells_[currentCategory_][page][k];
            if (!cell || !cell->isVisible() || !cell->boundingBox().contains(inGrid)) continue;
            ads_.playEffect(choiceVoice(Random::uniformInt(0, 3)), false);
            cellsActive_ = false;
            const int n = option(page, k);
            updateTexture(currentCategory_, pictureOf(folders_[currentCategory_], n),
                          targets_[currentCategory_], p);
            return true;
        }
    }
    return true;
}

void GamePlaySceneCakeMaking::onTouchMoved(const Touch&) {}

void GamePlaySceneCakeMaking::onTouchEnded(const Touch&) {}
