// GamePlaySceneGroceryShopping: 16 groceries into the cart; the girl turns around after the 8th.
// The next button opens fruit and vegetable shopping. All of it is its table,
// scenes/shopping/shops/grocery.json. Built with createScene(). Main thread only.
#pragma once

#include "common/scene_names.h"
#include "scenes/shopping/shopping_scene.h"

class GamePlaySceneGroceryShopping : public ShoppingScene {
public:
    static std::unique_ptr<engine::Scene> createScene();
    GamePlaySceneGroceryShopping();
    // The scene's name in the registry, the trace and scripts.
    static constexpr std::string_view kClassName = scenename::grocery;
    std::string_view className() const override { return kClassName; }
};
