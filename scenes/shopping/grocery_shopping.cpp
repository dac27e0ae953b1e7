#include "scenes/shopping/grocery_shopping.h"

namespace {

constexpr const char* kVoice1 = "sounds/speaking-sound/randomly-apply-on-home-accessory (1).MP3";
constexpr const char* kVoice2 = "sounds/speaking-sound/randomly-apply-on-home-accessory (2).MP3";
constexpr const char* kVoice3 = "sounds/speaking-sound/randomly-apply-on-home-accessory (3).MP3";

const ShoppingData kGrocery{
    .layout = "groceryShoppingLevel1.csb",
    .startVoice = "sounds/speaking-sound/home-accessory-start.MP3",
    .home = {75, 75},
    .sound = {145, 75},
    .next = {215, 75},
    .hand = {440, 280},
    .nextTarget = "GamePlaySceneVegnFruitsShopping",
    .burstWithLastDropSound = true,
    .items =
        {
            // start position, pick-up voice, pause frame, drop sound, second pause
            {{76, 550}, kVoice1, 115, 0},
            {{62, 438}, kVoice2, 190, 1},
            {{221, 523}, kVoice3, 265, 2},
            {{224, 431}, kVoice2, 335, 4},
            {{232, 326}, kVoice1, 405, 5},
            {{414, 514}, kVoice3, 475, 6},
            {{434, 436}, kVoice2, 545, 7},
            {{380, 325}, kVoice1, 600, 0},
            {{590, 532}, kVoice3, 675, 1},
            {{590, 439}, kVoice2, 745, 2},
            {{556, 317}, kVoice1, 800, 2},
            {{736, 526}, kVoice3, 865, 3},
            {{758, 428}, kVoice2, 945, 4},
            {{767.08f, 328.57f}, kVoice1, 1015, 5},
            {{896, 561}, kVoice3, 1080, 6},
            {{897, 448}, kVoice2, 1160, 7, 2},
        },
};

}  // namespace

std::unique_ptr<engine::Scene> GamePlaySceneGroceryShopping::createScene() {
    return engine::makeScene<GamePlaySceneGroceryShopping>(engine::WithPhysics::no);
}

GamePlaySceneGroceryShopping::GamePlaySceneGroceryShopping() : ShoppingScene(kGrocery) {}

bool GamePlaySceneGroceryShopping::extraSteps(int k) {
    // The girl turns around; item 9's blink, started right after, cuts the flip on the one
    // timeline.
    if (k == 8) play("characterFlip", false);
    return true;
}
