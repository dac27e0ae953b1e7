/*
 * Feeds the grocery table to the shared ShoppingScene and builds it without physics.
 */
#include "scenes/shopping/grocery_shopping.h"

std::unique_ptr<engine::Scene> GamePlaySceneGroceryShopping::createScene() {
    return engine::makeScene<GamePlaySceneGroceryShopping>(engine::WithPhysics::no);
}

GamePlaySceneGroceryShopping::GamePlaySceneGroceryShopping() : ShoppingScene(groceryTable()) {}
