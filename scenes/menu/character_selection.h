// GamePlayScenceSelection: the three girls on a lit stage. A voice asks the child to choose one;
// any of the three leads on to the activity boards (the choice is not remembered), the home button
// back to the title screen. Built with createScene(); set-up failure yields null. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "common/scene_names.h"
#include "engine/graph/scene.h"
#include "promotion/load_ad.h"

namespace engine {
class ParticleSystem;
class PhysicsWorld;
class Sprite;
class Timeline;
struct Touch;
}  // namespace engine
class exitMenu;

class GamePlayScenceSelection : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    explicit GamePlayScenceSelection(engine::PhysicsWorld* world = nullptr) : world_(world) {}

    bool init() override;
    void onEnter() override;
    void onReady() override;
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::girls;
    std::string_view className() const override { return kClassName; }

    // Keeps the world and adds the screen border.
    void setPhyWorld(engine::PhysicsWorld* world);
    // The home button, the sound button and the three effects.
    void LoadButton();

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    loadAd& ads() { return ads_; }
    engine::Node* layoutRoot() const { return root_; }
    exitMenu* exitDialog() const { return exit_; }

private:
    // The leaving steps of the three girls and the switch to the board selection; nothing at all
    // (one log line) while the board selection is not registered.
    void leaveForBoards(bool stopIntro);

    loadAd ads_;
    engine::PhysicsWorld* world_ = nullptr;
    engine::Node* root_ = nullptr;
    engine::Timeline* rootTimeline_ = nullptr;
    engine::Node* lights_ = nullptr;
    engine::Timeline* lightsTimeline_ = nullptr;
    engine::Node* characters_[3] = {nullptr, nullptr, nullptr};
    engine::Sprite* home_ = nullptr;
    engine::ParticleSystem* touchEffect_ = nullptr;
    engine::ParticleSystem* dressUpEnd_ = nullptr;
    engine::ParticleSystem* dressExp_ = nullptr;
    exitMenu* exit_ = nullptr;
};
