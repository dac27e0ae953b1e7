#include "scenes/shopping/vegn_fruits_shopping.h"

#include "common/parental_gate.h"
#include "common/scene_setup.h"
#include "engine/graph/actions.h"
#include "engine/system/engine.h"

using namespace engine;

std::unique_ptr<Scene> GamePlaySceneVegnFruitsShopping::createScene() {
    return makeScene<GamePlaySceneVegnFruitsShopping>(WithPhysics::no);
}

GamePlaySceneVegnFruitsShopping::GamePlaySceneVegnFruitsShopping()
    : ShoppingScene(vegnFruitsTable()) {}

bool GamePlaySceneVegnFruitsShopping::init() {
    if (!ShoppingScene::init()) return false;
    rateus_ = rootChild("rateus");
    if (rateus_) {
        rateus_->setLocalZOrder(5);
        // The pop-up's own timeline only holds its pose: it is never played.
        scenesetup::runPaused(rateus_, "rateUs.csb");
        later_ = rateus_->childByName("Later");
        rateButton_ = rateus_->childByName("rateUs");
    }
    return true;
}

void GamePlaySceneVegnFruitsShopping::openPopup(int nextTurn) {
    if (rateus_) rateus_->setVisible(true);
    laterArmed_ = rateArmed_ = true;
    nextTurn_ = nextTurn;  // the chain waits for the pop-up
}

void GamePlaySceneVegnFruitsShopping::closePopup() {
    if (rateus_) rateus_->setVisible(false);
    laterArmed_ = rateArmed_ = false;
    // The held-back turn comes half a second later.
    run(sequence(delay(0.5), call([this] { startTurn(nextTurn_); })));
}

void GamePlaySceneVegnFruitsShopping::touchPopup(Vec2 p) {
    // The pop-up sits at the layout's origin unscaled: its space is the scene's.
    if (rateArmed_ && rateButton_ && rateButton_->boundingBox().contains(p)) {
        ParentalGate::openLink(*this, MINIMART_STORE_PAGE);
        closePopup();
    }
    if (laterArmed_ && later_ && later_->boundingBox().contains(p)) {
        ads().playEffect("sounds/selection.mp3", false);
        closePopup();
    }
}
