// GamePlaySceneCakeMaking: the cake decorating activity, played from its table (cake_table.h,
// scenes/cake/cake.json). Three category buttons (cakes, icings,
// toppings) open a grid of four thumbnails that slides in from the left edge; two page buttons
// flip through the category's three pages. A tapped thumbnail flies its full-size picture onto its
// place on the cake and the grid slides out again. The capture button saves a picture of the cake,
// without the buttons, as "GalleryImageName.png" in the writable folder, and shows it shrinking
// into the camera after a white flash (picture_taken.h). Home goes back to the activity boards,
// next on to crockery shopping; Back opens the exit dialog.
//
//   auto scene = GamePlaySceneCakeMaking::createScene();   // null if the set-up failed
//   auto other = GamePlaySceneCakeMaking::createSceneWith(table);  // another table, which
//                                                                  // must outlive the scene
//   music.runScene(std::move(scene));
//
// The category buttons answer from 3 s after the entry transition. For half a second after one
// is tapped every touch is ignored; after a choice the cells stay inactive until a category is
// opened again. Placing (cake_decoration.cpp) never blocks touches. Missing nodes, pictures or
// effects leave their feature without effect; a failed capture brings the buttons back without
// the save sound. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/scene_names.h"
#include "engine/core/geometry.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"
#include "scenes/cake/cake_table.h"

namespace engine {
class ParticleSystem;
class PhysicsWorld;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine
class exitMenu;

class GamePlaySceneCakeMaking : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene() { return createSceneWith(cakeTable()); }
    static std::unique_ptr<engine::Scene> createSceneWith(const CakeTable& table);
    explicit GamePlaySceneCakeMaking(engine::PhysicsWorld* world = nullptr,
                                     const CakeTable& table = cakeTable())
        : table_(table), world_(world) {}

    bool init() override;
    void onEnter() override;
    void onReady() override;
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::cake;
    std::string_view className() const override { return kClassName; }

    // Keeps the world and adds the screen border.
    void setPhyWorld(engine::PhysicsWorld* world);
    // The next, home, sound and capture buttons and the scene's particle effects, all stopped.
    void LoadButton();
    // Shows the current category's current page: every other thumbnail hidden.
    void gridFun();
    // Hides every thumbnail and slides the grid out of sight.
    void gridFunOut();
    // Flies the picture at `path` from `touchPoint` (layer space) onto `target`, then lands it
    // with the effects of `category` (cake_decoration.cpp).
    void updateTexture(int category, const std::string& path, engine::Node* target,
                       engine::Vec2 touchPoint);
    // The capture's end: buttons back, the touch lock on, and if it was written the save sound
    // and the flash with the picture shrinking into the camera (picture_taken.h); the lock, the
    // sound and the flash only while the scene is not being left.
    void onScreenShot(bool succeeded, const std::string& path);

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    // ---- for tests and tools ----
    int currentPage() const { return currentPage_; }
    int currentCategory() const { return currentCategory_; }
    bool isBusy() const { return busy_; }
    bool cellsActive() const { return cellsActive_; }
    bool categoryEnabled(int c) const { return categoryEnabled_[c]; }
    engine::Sprite* thumbnail(int c, int page, int cell) const { return cells_[c][page][cell]; }
    engine::Node* grid() const { return grid_; }
    engine::Node* layoutRoot() const { return root_; }
    engine::Node* categoryButton(int c) const { return items_[c]; }
    engine::Node* target(int c) const { return targets_[c]; }
    exitMenu* exitDialog() const { return exit_; }
    loadAd& ads() { return ads_; }

private:
    void openCategory(int c);
    // The three pictures of the picture-taking: the buttons hidden, the capture asked for.
    void takeSnapshot();
    void showControls(bool shown);
    void land(int category, const std::string& path, engine::Node* copy, engine::Node* target);
    // Home and next: the leaving steps, or nothing but a log line while `target` is not a scene
    void startIdleSparkles();

    const CakeTable& table_;
    loadAd ads_;
    engine::PhysicsWorld* world_ = nullptr;
    exitMenu* exit_ = nullptr;

    engine::Node* root_ = nullptr;
    engine::Timeline* timeline_ = nullptr;
    engine::Sprite* next_ = nullptr;
    engine::Sprite* home_ = nullptr;
    engine::Sprite* capture_ = nullptr;
    // Each category's decoration target and button.
    std::vector<engine::Node*> targets_;
    std::vector<engine::Node*> items_;
    // "itemBoard", the board the category buttons sit on; hidden with them for the picture.
    engine::Node* itemBoard_ = nullptr;
    engine::Node* grid_ = nullptr;
    engine::Node* pageForward_ = nullptr;
    engine::Node* pageBack_ = nullptr;

    std::vector<bool> categoryEnabled_;
    bool cellsActive_ = false;
    bool busy_ = false;

    int categoryCount_ = 0;
    int pageCount_ = 0;
    int cellCount_ = 0;
    int currentPage_ = 0;
    int currentCategory_ = 0;
    std::array<std::array<std::array<engine::Sprite*, CakeTable::kMaxCells>, CakeTable::kMaxPages>,
               CakeTable::kMaxCategories>
        cells_{};

    engine::ParticleSystem* endSparkle_ = nullptr;
    engine::ParticleSystem* idleTrail_ = nullptr;
    engine::ParticleSystem* flightTrail_ = nullptr;
    std::vector<engine::ParticleSystem*> bursts_;

    // From the capture's request to its completion: a second request meanwhile is ignored, so
    // that no picture is taken with the controls already back.
    bool capturing_ = false;
    // Home or next has started the switch: a capture completing after that leaves the touch lock
    // and the sounds to the next scene.
    bool leaving_ = false;
    // Lives and dies with the layer: a capture's completion checks it before calling back.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
