// GamePlaySceneCrockeryShopping: 11 pieces of crockery into the cart; the girl turns around after
// the 6th, and everything is in the cart with a happy loop. The buttons stand in a column at the
// left edge; the next button opens the cashier counter. All of it is its table,
// scenes/shopping/shops/crockery.json. Built with createScene(). Main thread only.
#pragma once

#include "common/scene_names.h"
#include "scenes/shopping/shopping_scene.h"

class GamePlaySceneCrockeryShopping : public ShoppingScene {
public:
    static std::unique_ptr<engine::Scene> createScene();
    GamePlaySceneCrockeryShopping();
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::crockery;
    std::string_view className() const override { return kClassName; }
};
