// GamePlaySceneGroceryShopping: 16 groceries into the cart; the girl turns around after the 8th.
// The next button opens fruit and vegetable shopping. Built with createScene(). Main thread only.
#pragma once

#include "scenes/shopping/shopping_scene.h"

class GamePlaySceneGroceryShopping : public ShoppingScene {
public:
    static std::unique_ptr<engine::Scene> createScene();
    GamePlaySceneGroceryShopping();
    std::string_view className() const override { return "GamePlaySceneGroceryShopping"; }

protected:
    bool extraSteps(int k) override;
};
