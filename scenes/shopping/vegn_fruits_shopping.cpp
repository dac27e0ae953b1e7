#include "scenes/shopping/vegn_fruits_shopping.h"

#include "common/scene_setup.h"
#include "engine/core/engine.h"
#include "engine/graph/actions.h"
#include "engine/graph/sprite.h"
#include "engine/platform/url_opener.h"

using namespace engine;

namespace {

constexpr const char* kVoice1 = "sounds/speaking-sound/randomly-apply-on-fruits-picking (1).MP3";
constexpr const char* kVoice2 = "sounds/speaking-sound/randomly-apply-on-fruits-picking (2).MP3";
constexpr const char* kVoice3 = "sounds/speaking-sound/randomly-apply-on-fruits-picking (3).MP3";
constexpr const char* kVoice4 = "sounds/speaking-sound/randomly-apply-on-fruits-picking (4).MP3";

const ShoppingData kVegnFruits{
    .layout = "vegnFruitsShoppingLevel2.csb",
    .startVoice = "sounds/speaking-sound/fruits-shopping.MP3",
    .home = {75, 75},
    .sound = {145, 75},
    .next = {215, 75},
    .hand = {560, 245},
    .nextTarget = "GamePlaySceneCakeMaking",
    .burstWithLastDropSound = true,
    .items =
        {
            // start position, pick-up voice, pause frame, drop sound, second pause
            {{905, 565}, kVoice1, 85, 0},
            {{900, 445}, kVoice2, 155, 1},
            {{510, 545}, kVoice3, 225, 2},
            {{748, 453}, kVoice4, 295, 3},
            {{685, 385}, kVoice2, 365, 4},
            {{685, 315}, kVoice1, 435, 5},
            {{325, 535}, kVoice3, 490, 6},
            {{395, 460}, kVoice4, 560, 7},
            {{555, 390}, kVoice2, 630, 0},
            {{490, 310}, kVoice1, 705, 1},
            {{290, 465}, kVoice3, 795, 2},
            {{400, 385}, kVoice4, 865, 3},
            {{275, 385}, kVoice3, 935, 4},
            {{275, 305}, kVoice1, 1015, 5},
            {{75, 565}, kVoice2, 1085, 6},
            {{74, 450}, kVoice4, 1155, 7, 2},
        },
};

// Where the hint hand and the cart target go once the girl has turned around.
constexpr Vec2 kHandAfterFlip{300, 260};
constexpr Vec2 kCartAfterFlip{290, 200};

}  // namespace

std::unique_ptr<Scene> GamePlaySceneVegnFruitsShopping::createScene() {
    return makeScene<GamePlaySceneVegnFruitsShopping>(WithPhysics::no);
}

GamePlaySceneVegnFruitsShopping::GamePlaySceneVegnFruitsShopping() : ShoppingScene(kVegnFruits) {}

void GamePlaySceneVegnFruitsShopping::findNodesAfterItems() {
    cover6_ = rootChild("btn6Cover");
    cover10_ = rootChild("btn10Cover");
    trail_ = rootChild("trailPart");
    if (trail_) trail_->setLocalZOrder(2);
    rateus_ = rootChild("rateus");
    if (rateus_) {
        rateus_->setLocalZOrder(5);
        // The pop-up's own timeline only holds its pose: it is never played.
        scenesetup::runPaused(rateus_, "rateUs.csb");
        later_ = rateus_->childByName("Later");
        rateButton_ = rateus_->childByName("rateUs");
    }
}

void GamePlaySceneVegnFruitsShopping::dragRule(int k) {
    item(k)->setLocalZOrder(1);
    if (k == 6 && cover6_) cover6_->setLocalZOrder(2);
    if (k == 10 && cover10_) cover10_->setLocalZOrder(2);
}

void GamePlaySceneVegnFruitsShopping::closePopup() {
    if (rateus_) rateus_->setVisible(false);
    laterArmed_ = rateArmed_ = false;
    // Item 9's turn comes half a second later.
    run(sequence(delay(0.5f), call([this] { startTurn(9); })));
}

void GamePlaySceneVegnFruitsShopping::touchPopup(Vec2 p) {
    // The pop-up sits at the layout's origin unscaled: its space is the scene's.
    if (rateArmed_ && rateButton_ && rateButton_->boundingBox().contains(p)) {
        engine::urlOpener().openUrl(MINIMART_STORE_PAGE);
        closePopup();
    }
    if (laterArmed_ && later_ && later_->boundingBox().contains(p)) {
        ads().playEffect("sounds/selection.mp3", false);
        closePopup();
    }
}

bool GamePlaySceneVegnFruitsShopping::extraSteps(int k) {
    if (k == 8) {
        if (rateus_) rateus_->setVisible(true);
        laterArmed_ = rateArmed_ = true;
        return false;  // the chain waits for the pop-up
    }
    if (k == 10) {
        play("characterFlip", false);
        if (hand()) hand()->setPosition(kHandAfterFlip);
        if (cartTarget()) cartTarget()->setPosition(kCartAfterFlip);
    }
    return true;
}
