// AdLoadingScreen: the interstitial request made when a scene becomes active, with its short
// loading screen (kept hidden). "loadAd"(2) at once, "isOnLoading" false and the screen gone at
// 0.2 s and 0.3 s (on the bar's actions), "showAd"(2) at 0.2 s (on the layer's), so every delay
// stops with the scene.
//
//   screen.show(layer, nullptr);   // a menu, if given, is disabled while the screen is up
// Missing images leave that part of the (hidden) screen out. Main thread only.
#pragma once

#include "engine/core/geometry.h"

namespace engine {
class Menu;
class Node;
class ProgressBar;
}  // namespace engine

class AdLoadingScreen {
public:
    AdLoadingScreen() = default;
    // Its last step points back at it: it is neither copied nor moved.
    AdLoadingScreen(const AdLoadingScreen&) = delete;
    AdLoadingScreen& operator=(const AdLoadingScreen&) = delete;

    // Builds the hidden screen on `layer` (at z 33), asks for the ad and starts the timeline.
    // Its three keys ("BigBannerload", "isOnLoading", "load") are stored in one commit.
    void show(engine::Node* layer, engine::Menu* menu);

    engine::Node* background() const { return background_; }
    engine::ProgressBar* progressBar() const { return bar_; }

private:
    void build(engine::Node* layer, engine::Menu* menu);

    engine::Node* background_ = nullptr;
    engine::Node* strip_ = nullptr;
    engine::ProgressBar* bar_ = nullptr;
    engine::Vec2 barPosition_;
};
