// GamePlayScenceSelectionSecond: the hub of the game, five numbered boards on a wall, one per
// activity (grocery, fruit and vegetables, cake decorating, crockery, cashier). A tap on a board
// speaks its line and opens its activity; the home button goes back to the title screen.
//
//   music.runScene(GamePlayScenceSelectionSecond::createScene());   // null if set-up failed
//   auto other = GamePlayScenceSelectionSecond::createSceneWith(table);  // another table, which
//                                                                        // must outlive the scene
//   auto bare = GamePlayScenceSelectionSecond::createSceneWith(table, effects);  // other effects,
//                                                                                // as long-lived
//
// The boards, their lines and their scenes are the board table's (board_table.h,
// scenes/menu/boards.json). The boards' scenes are found by class name, so that the activities need
// not know each other; while a board's activity is not part of the game, its tap speaks the line
// and the boards stay as they are (one log line names the missing scene). The parked effects are
// placed and stopped when the scene becomes active and nothing here starts them. Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/effects_table.h"
#include "common/scene_names.h"
#include "common/stage_effects.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"
#include "scenes/menu/board_table.h"

namespace engine {
class ParticleSystem;
class PhysicsWorld;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine
class exitMenu;

class GamePlayScenceSelectionSecond : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    static std::unique_ptr<engine::Scene> createSceneWith(
        const BoardTable& table, const EffectsTable& effects = effectsTable());
    explicit GamePlayScenceSelectionSecond(engine::PhysicsWorld* world = nullptr,
                                           const BoardTable& table = boardTable(),
                                           const EffectsTable& effects = effectsTable());
    ~GamePlayScenceSelectionSecond() override;

    bool init() override;
    void onEnter() override;
    void onReady() override;
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::boards;
    std::string_view className() const override { return kClassName; }

    // Keeps the world and adds the screen border.
    void setPhyWorld(engine::PhysicsWorld* world);
    // The home button, the sound button and the three effects the girls' stage has too.
    void LoadButton();

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    loadAd& ads() { return ads_; }
    engine::Node* layoutRoot() const { return root_; }
    int boardCount() const { return static_cast<int>(boards_.size()); }
    engine::Node* board(int i) const { return boards_[i]; }  // i from 0
    exitMenu* exitDialog() const { return exit_; }

private:
    // The leaving steps of a board's tap, or only its line while its scene is not in the game.
    void openBoard(std::size_t i);

    const BoardTable& table_;
    const EffectsTable& effects_;
    loadAd ads_;
    engine::PhysicsWorld* world_ = nullptr;
    engine::Node* root_ = nullptr;
    engine::Timeline* rootTimeline_ = nullptr;
    engine::Node* numbers_ = nullptr;
    engine::Timeline* numbersTimeline_ = nullptr;
    std::vector<engine::Node*> boards_;  // the table's boards' nodes, in its order
    engine::Sprite* home_ = nullptr;
    engine::ParticleSystem* touchEffect_ = nullptr;
    engine::ParticleSystem* dressUpEnd_ = nullptr;
    engine::ParticleSystem* dressExp_ = nullptr;
    // Made with the scene, put on the layer (and stopped) when it becomes active.
    StageEffects parked_;
    exitMenu* exit_ = nullptr;
};
