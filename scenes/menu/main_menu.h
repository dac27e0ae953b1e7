// MainMenu: the title screen, the first scene of every run. An animated storefront with the title,
// the play button (on to the three girls), the rate and more-apps buttons (store pages), hearts
// that follow the finger, the sound button and the exit dialog. Music starts here and runs on
// across scenes. Built with createScene(); set-up failure yields null. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "common/music.h"
#include "common/scene_names.h"
#include "engine/graph/scene.h"

namespace engine {
class ParticleSystem;
class Timeline;
struct Touch;
}  // namespace engine
class exitMenu;

class MainMenu : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();

    bool init() override;
    void onEnter() override;
    void onReady() override;
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::mainMenu;
    std::string_view className() const override { return kClassName; }

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    Music& music() { return music_; }
    engine::Node* layoutRoot() const { return root_; }
    exitMenu* exitDialog() const { return exit_; }
    engine::ParticleSystem* touchEffect() const { return touchEffect_; }

private:
    Music music_;
    bool adShowing_ = false;

    // Made in set-up, put on the layer when the scene becomes active.
    std::unique_ptr<engine::Node> pendingRoot_;
    std::unique_ptr<engine::ParticleSystem> pendingTouch_, pendingStars_, pendingShine_;

    engine::Node* root_ = nullptr;
    engine::Timeline* rootTimeline_ = nullptr;
    engine::Node* playBtn_ = nullptr;
    engine::Timeline* playBtnTimeline_ = nullptr;
    engine::Node* moreApps_ = nullptr;
    engine::Timeline* moreAppsTimeline_ = nullptr;
    engine::Node* title_ = nullptr;
    engine::Timeline* titleTimeline_ = nullptr;
    engine::ParticleSystem* touchEffect_ = nullptr;
    engine::ParticleSystem* stars_ = nullptr;
    engine::ParticleSystem* shine_ = nullptr;
    exitMenu* exit_ = nullptr;
};
