/*
 * Feeds the crockery table to the shared ShoppingScene and builds it without physics.
 */
#include "scenes/shopping/crockery_shopping.h"

std::unique_ptr<engine::Scene> GamePlaySceneCrockeryShopping::createScene() {
    return engine::makeScene<GamePlaySceneCrockeryShopping>(engine::WithPhysics::no);
}

GamePlaySceneCrockeryShopping::GamePlaySceneCrockeryShopping() : ShoppingScene(crockeryTable()) {}
