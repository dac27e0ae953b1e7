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
#include "scenes/cake/cake_table.h"

using namespace engine;

// The scene is made first because the layer takes its physics world. If init fails, both are still
// held by their unique_ptr and are freed on return; after addChild the scene owns the layer.
std::unique_ptr<Scene> GamePlaySceneCakeMaking::createSceneWith(const CakeTable& table) {
    auto scene = std::make_unique<Scene>(WithPhysics::yes);
    auto layer = std::make_unique<GamePlaySceneCakeMaking>(scene->physicsWorld(), table);
    if (!layer->init()) return nullptr;
    scene->addChild(std::move(layer));
    return scene;
}

// The order matters: the counts taken from the table size the vectors and bound the loops, the
// layout must be loaded before its nodes are looked up by name, and LoadButton needs
// categoryCount_ for the bursts.
bool GamePlaySceneCakeMaking::init() {
    if (!Layer::init()) return false;
    engine::textures().removeAll();
    busy_ = false;
    // The constructor has already stored the same world, so what this call adds is the screen
    // border.
    setPhyWorld(world_);
    if (world_) {
        // Nothing here moves under physics: every contact is turned down.
        world_->setContactListener([](const Contact&) { return false; });
    }
    scenesetup::ignoreAccelerometer(*this);
    scenesetup::listenToTouches(*this);

    // Covers whatever might show above the design area on a screen that stretches further.
    auto black = std::make_unique<Sprite>("black.png");
    // Anchored at its lower left corner, the sprite grows upwards and to the right from y 640 and
    // leaves the area below it uncovered.
    black->setAnchor({0, 0});
    black->setScale(9.8f, 10);
    black->placeAt({0, 640});
    addChild(std::move(black), 20);

    // The three counts index the fixed cells_ array without further checks, so a table has to stay
    // within kMaxCategories, kMaxPages and kMaxCells.
    categoryCount_ = static_cast<int>(table_.categories.size());
    pageCount_ = table_.pages;
    cellCount_ = static_cast<int>(table_.cells.size());
    categoryEnabled_.assign(categoryCount_, false);
    currentPage_ = 0;
    currentCategory_ = 0;
    cellsActive_ = false;

    root_ = addChild(loadLayout(table_.layout), 0);
    timeline_ = scenesetup::runPaused(root_, table_.layout);

    items_.assign(categoryCount_, nullptr);
    targets_.assign(categoryCount_, nullptr);
    for (int c = 0; c < categoryCount_; ++c) {
        items_[c] = root_->childByName(table_.categories[c].button);
        targets_[c] = root_->findByName(table_.categories[c].target);
    }
    itemBoard_ = root_->childByName("itemBoard");
    grid_ = root_->childByName("grid");
    if (grid_) {
        pageForward_ = grid_->childByName("gridbtn0");
        pageBack_ = grid_->childByName("gridbtn1");
    }

    // All thumbnails of all categories and pages are made here, once. Those with the same k lie on
    // top of each other at the same cell position, and gridFun picks the set to be seen by
    // visibility alone.
    for (int c = 0; c < categoryCount_; ++c) {
        for (int p = 0; p < pageCount_; ++p) {
            for (int k = 0; k < cellCount_; ++k) {
                const int n = table_.option(p, k);
                auto thumb = std::make_unique<Sprite>(table_.thumbnail(c, n));
                thumb->setName("thumb" + std::to_string(c) + "_" + std::to_string(n));
                thumb->placeAt(table_.cells[k]);
                // Options count from 1 and tags from 0: option 1 carries tag 0.
                thumb->setTag(n - 1);
                // Without a grid the entry is null and the thumbnail is dropped; the loops over
                // cells_ test for that.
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

// Each button's name is also its picture's name, so "home" loads home.png. The sprites become
// children of the layer, which is why onTouchBegan tests them in layer space and not in the
// grid's.
void GamePlaySceneCakeMaking::LoadButton() {
    auto button = [this](const char* name, Vec2 at, int z) {
        auto sprite = std::make_unique<Sprite>(std::string(name) + ".png");
        sprite->setName(name);
        sprite->placeAt(at);
        return addChild(std::move(sprite), z);
    };
    next_ = button("next", table_.next, 1);
    home_ = button("home", table_.home, 1);
    ads_.addSoundButton(table_.sound, this);
    capture_ = button("capture", table_.capture, 5);

    auto stopped = [this](const std::string& file, Vec2 at, int z) {
        return scenesetup::addStopped(*this, ParticleSystem::fromFile(file), at, z);
    };
    endSparkle_ = stopped(table_.endSparkle, table_.endSparkleAt, 12);
    // The centre is only a first position for the two trails: startIdleSparkles moves each to its
    // own home before its loop begins.
    idleTrail_ = stopped(table_.idleTrail.file, {480, 320}, 6);
    flightTrail_ = stopped(table_.flightTrail.file, {480, 320}, 6);
    bursts_.assign(categoryCount_, nullptr);
    for (int c = 0; c < categoryCount_; ++c)
        bursts_[c] = stopped(table_.categories[c].burst, table_.burstAt, 6);
}

void GamePlaySceneCakeMaking::onEnter() {
    ads_.loadInterAd(this, nullptr);
    Root::get()->hideAds(1);
    // On the scene, above this layer: the dialog covers everything the layer draws, the capture
    // button and the sparkles included.
    Node* scene = parent();
    // The scene owns the dialog and exit_ merely points to it. A layer without a parent gets no
    // dialog, and exit_ stays null.
    if (auto dialog = exitMenu::createExitMenu(nullptr, this); dialog && scene) {
        exit_ = scene->addChild(std::move(dialog), 1);
    }
    Layer::onEnter();
}

void GamePlaySceneCakeMaking::onReady() {
    Layer::onReady();
    ads_.playEffect(table_.startVoice, false);
    // The lambda keeps the bare pointer to the animation name, so callers must pass text that
    // outlives the sequence, as the string literals below do.
    auto play = [this](const char* animation, bool loop) {
        return call([this, animation, loop] {
            if (timeline_) timeline_->play(animation, loop);
        });
    };
    // The delays add up: the characters start at 1 s, the buttons at 2 s, and at 3 s the blinking
    // starts and the categories are enabled together. Home, capture, next and the page buttons do
    // not wait for this flag.
    run(sequence(delay(1.0), play("charactersIn", false), delay(1.0), play("btnsIn", false),
                 delay(1.0), play("btnsBlink", true),
                 call([this] { categoryEnabled_.assign(categoryCount_, true); })));
    startIdleSparkles();
}

// Each round waits 2 s, restarts the effect, visits the four path points at 1 s each, then stops,
// returns home and rests. With a rest of 3 s, for example, a round would take 2 + 4 + 3 = 9 s.
void GamePlaySceneCakeMaking::startIdleSparkles() {
    for (auto [sparkle, loop] :
         {std::pair{flightTrail_, &table_.flightTrail}, std::pair{idleTrail_, &table_.idleTrail}}) {
        if (!sparkle) continue;
        ParticleSystem* ps = sparkle;
        const CakeSparkleLoop& l = *loop;
        ps->placeAt(l.home);
        ps->run(repeatForever(sequence(delay(2.0), call([ps] { ps->resetSystem(); }),
                                       moveTo(1.0, l.path[0]), moveTo(1.0, l.path[1]),
                                       moveTo(1.0, l.path[2]), moveTo(1.0, l.path[3]),
                                       call([ps, home = l.home] {
                                           // Stopped before it is put back, so that the jump home
                                           // is not made while the effect is still emitting.
                                           ps->stopSystem();
                                           ps->placeAt(home);
                                       }),
                                       delay(l.rest))));
    }
}

// Hides everything before showing one page, so callers only set currentCategory_ and currentPage_
// and need not know what was visible before. With no pages the entries are still null from their
// initializer and nothing is shown.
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

// The thumbnails vanish at once and the empty grid slides away. Hidden cells also fail the
// visibility test in onTouchBegan, so they cannot be chosen during the slide. The current category
// and page are kept.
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
    grid_->run(easeBackInOut(moveTo(table_.gridSlide, table_.gridHidden)));
}

// currentPage_ is not reset: if the second page was showing when one category was left, the next
// category opens on its second page too.
void GamePlaySceneCakeMaking::openCategory(int c) {
    currentCategory_ = c;
    if (grid_) {
        // Ends a slide that gridFunOut may have started, so that two moves do not pull the grid in
        // opposite directions.
        grid_->stopActions();
        grid_->run(easeBackInOut(moveTo(table_.gridSlide, table_.gridShown)));
    }
    busy_ = true;
    gridFun();
    // Has to follow gridFun, which stops all effects and would cut this sound short.
    ads_.playEffect(table_.tapSound, false);
    cellsActive_ = true;
    // Runs on the layer and not on the grid, so a stopActions on the grid cannot cancel it and
    // leave busy_ set.
    run(sequence(delay(0.5), call([this] { busy_ = false; })));
}

bool GamePlaySceneCakeMaking::onTouchBegan(const Touch& touch) {
    // The stored touch state is read for the log alone; whether the touch is taken depends on
    // busy_.
    log(" __ %d  __ e = %d", engine::store().getBool(keys::touchState, true) ? 1 : 0, 0);
    if (busy_) return false;
    const Vec2 p = toNodeSpace(touch.location);
    // The page buttons and thumbnails are children of the grid, so they are tested in its space,
    // which moves with the slide. The other buttons use p.
    const Vec2 inGrid = grid_ ? grid_->toNodeSpace(touch.location) : p;
    ads_.playEffect(table_.tapSound, false);

    // Every button is tested: a point inside two of them acts on both, in this order.
    // A target that is not in the game is logged by the registry, and the scene stays as it is.
    if (home_ && home_->boundingBox().contains(p)) {
        if (leaveScene(*this, {.to = scenename::boards,
                               .lockOff = TouchLockOff::first,
                               .stopActions = true,
                               .sound = table_.tapSound.c_str(),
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

    for (int c = 0; c < categoryCount_; ++c) {
        const Node* item = items_[c];
        // The visibility test matters during a snapshot: takeSnapshot hides these buttons, so they
        // do not answer until showControls brings them back.
        if (categoryEnabled_[c] && item && item->boundingBox().contains(p) && item->isVisible()) {
            openCategory(c);
            return false;
        }
    }
    if (pageCount_ == 0) return true;  // a table without pages: the grid has nothing to turn
    if (pageForward_ && pageForward_->isVisible() && pageForward_->boundingBox().contains(inGrid)) {
        // Wraps at the end: with three pages, page 2 goes to (2 + 1) % 3 = 0.
        currentPage_ = (currentPage_ + 1) % pageCount_;
        gridFun();
        return false;
    }
    if (pageBack_ && pageBack_->isVisible() && pageBack_->boundingBox().contains(inGrid)) {
        // Page 0 is handled apart because (0 - 1) % 3 is -1 in C++, not 2.
        currentPage_ = currentPage_ == 0 ? pageCount_ - 1 : currentPage_ - 1;
        gridFun();
        return false;
    }
    if (!cellsActive_) return true;

    // All pages are searched, but gridFun leaves only the current page's cells visible, so a hit
    // belongs to the page on show.
    for (int page = 0; page < pageCount_; ++page) {
        for (int k = 0; k < cellCount_; ++k) {
            const Sprite* cell = cells_[currentCategory_][page][k];
            if (!cell || !cell->isVisible() || !cell->boundingBox().contains(inGrid)) continue;
            const int voices = static_cast<int>(table_.choiceVoices.size());
            // The index runs from 0 to voices - 1, so the table must list at least one voice.
            ads_.playEffect(table_.choiceVoices[Random::uniformInt(0, voices - 1)], false);
            // Cleared with the first choice, so one opening of a category places one decoration;
            // openCategory sets it again.
            cellsActive_ = false;
            const int n = table_.option(page, k);
            // The flying copy is a child of the layer, so it starts from p and not from inGrid.
            updateTexture(currentCategory_, table_.picture(currentCategory_, n),
                          targets_[currentCategory_], p);
            return true;
        }
    }
    return true;
}

// Every action is taken when the finger goes down, so moving and lifting it change nothing.
void GamePlaySceneCakeMaking::onTouchMoved(const Touch&) {}

void GamePlaySceneCakeMaking::onTouchEnded(const Touch&) {}
