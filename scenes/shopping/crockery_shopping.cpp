#include "scenes/shopping/crockery_shopping.h"

#include "engine/graph/sprite.h"

using namespace engine;

namespace {

constexpr const char* kVoice1 = "sounds/speaking-sound/randomly-apply-on-picking-items (1).MP3";
constexpr const char* kVoice2 = "sounds/speaking-sound/randomly-apply-on-picking-items (2).MP3";
constexpr const char* kVoice3 = "sounds/speaking-sound/randomly-apply-on-picking-items (3).MP3";

const ShoppingData kCrockery{
    .layout = "crockeryShoppingLevel3.csb",
    .startVoice = "sounds/speaking-sound/shopping-start.MP3",
    .home = {45, 145},
    .sound = {45, 30},
    .next = {45, 88},
    .hand = {385, 240},
    .nextTarget = "GamePlaySceneCashierItems",
    .burstWithLastDropSound = false,
    .items =
        {
            // start position, pick-up voice, pause frame, drop sound, second pause
            {{885, 560}, kVoice1, 85, 0},
            {{580, 565}, kVoice3, 155, 1},
            {{740, 470}, kVoice2, 225, 2},
            {{595, 419}, kVoice3, 295, 3},
            {{760, 300}, kVoice1, 365, 4},
            {{230, 550}, kVoice2, 435, 5, 1.5f},
            {{230, 475}, kVoice1, 535, 6},
            {{460, 395}, kVoice3, 605, 7, 1.5f},
            {{220, 399}, kVoice2, 695, 0},
            {{285, 295}, kVoice1, 765, 1},
            {{65, 555}, kVoice2, 835, 2},
        },
};

constexpr Vec2 kHandAfterFlip{470, 240};

}  // namespace

std::unique_ptr<Scene> GamePlaySceneCrockeryShopping::createScene() {
    return makeScene<GamePlaySceneCrockeryShopping>(WithPhysics::no);
}

GamePlaySceneCrockeryShopping::GamePlaySceneCrockeryShopping() : ShoppingScene(kCrockery) {}

void GamePlaySceneCrockeryShopping::findNodesBeforeItems() {
    if (Node* trail = rootChild("trailPart")) trail->setLocalZOrder(2);
}

void GamePlaySceneCrockeryShopping::dragRule(int k) {
    item(k)->setLocalZOrder(1);
}

bool GamePlaySceneCrockeryShopping::extraSteps(int k) {
    if (k == 6) {
        play("characterFlip", false);
        if (hand()) hand()->setPosition(kHandAfterFlip);
    }
    return true;
}

void GamePlaySceneCrockeryShopping::completion() {
    restartDropBurst();
    play("btn12Blink", true);
    ShoppingScene::completion();
}
