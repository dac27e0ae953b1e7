// loadAd: a scene's Music together with the interstitial request and its short, hidden loading
// screen. Every scene but the main menu owns one by value instead of a plain Music; the sound, the
// scene switch, the touch lock and the shake are Music's pieces, the ad request is
// AdLoadingScreen's, and this class only joins them under the names the scenes use.
//
//   void MyScene::onEnter() { ads_.loadInterAd(this, nullptr); Root::get()->hideAds(1);
//                             Layer::onEnter(); }
// Main thread only.
#pragma once

#include "common/music.h"
#include "promotion/ad_loading_screen.h"

namespace engine {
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

    engine::Node* background() const { return screen_.background(); }
    engine::ProgressBar* progressBar() const { return screen_.progressBar(); }

private:
    engine::Node* layer_ = nullptr;
    engine::Menu* menu_ = nullptr;
    AdLoadingScreen screen_;
};
