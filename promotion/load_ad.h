// loadAd: a scene's Music together with the interstitial request and its short, hidden loading
// screen. Every scene but the main menu owns one by value instead of a plain Music.
//
//   void MyScene::onEnter() { Layer::onEnter(); ads_.loadInterAd(this, nullptr);
//   Root::get()->hideAds(1); }
// On activation: "loadAd"(2) at once, "isOnLoading" false and "showAd"(2) 0.2 s later, the
// loading screen gone at 0.3 s. The delays run on the layer's and the bar's actions, so they stop
// with the scene. Missing images leave that part of the (hidden) screen out. Main thread only.
#pragma once

#include "common/music.h"
#include "engine/core/geometry.h"

namespace engine {
class Layer;
class Menu;
class Node;
class ProgressBar;
}  // namespace engine

class loadAd : public Music {
public:
    // Keeps the layer and the optional menu, then runs showImage().
    void loadInterAd(engine::Node* layer, engine::Menu* menu);
    // Builds the hidden loading screen and starts its timeline.
    void showImage();

    engine::Node* background() const { return background_; }
    engine::ProgressBar* progressBar() const { return bar_; }

private:
    engine::Node* layer_ = nullptr;
    engine::Menu* menu_ = nullptr;
    engine::Node* background_ = nullptr;
    engine::Node* strip_ = nullptr;
    engine::ProgressBar* bar_ = nullptr;
    engine::Vec2 barPosition_;
};
