// The game's scene switches end to end: what survives a switch and what must not.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "common/keys.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "scenes/cake/cake_making.h"
#include "scenes/cashier/cashier_items.h"
#include "scenes/menu/board_selection.h"
#include "scenes/menu/character_selection.h"
#include "scenes/menu/main_menu.h"
#include "scenes/shopping/crockery_shopping.h"
#include "scenes/shopping/grocery_shopping.h"
#include "scenes/shopping/vegn_fruits_shopping.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

class SceneSwitchTest : public gamefix::SceneTest {
protected:
    // Every engine of the test knows the game's scenes, as the runner's does.
    void configureEngine() override {
        SceneTest::configureEngine();
        registerScenes();
    }
    // Runs frames until `name` has finished its entry transition; false after 5 s.
    bool untilReady(const std::string& name) {
        const double until = engine::director().time() + 5;
        while (engine::director().time() < until) {
            if (runningName() == name && !engine::director().inTransition()) return true;
            frames(1);
        }
        return false;
    }
    // The exit dialog of the running scene's layer.
    static exitMenu* exitDialogOf() {
        if (!running() || running()->children().empty()) return nullptr;
        for (const auto& child : running()->children()[0]->children()) {
            if (auto* d = dynamic_cast<exitMenu*>(child.get())) return d;
        }
        return nullptr;
    }
    static std::vector<std::string> dialogAnims(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from, "anim")) {
            if (e["timeline"] == "exitMenu.csb") out.push_back(e["name"]);
        }
        return out;
    }
};

// The title screen's sound menu removes its touch listener only when the title screen is destroyed
// at the end of the fade, long after the play button removed every listener: by then the girls'
// exit dialog has a listener of its own, which that removal must leave alone. Both of the
// dialog's buttons answer.
TEST_F(SceneSwitchTest, TheSelectionsExitDialogAnswersAfterAVisitOfTheTitleScreen) {
    for (const char* button : {"no", "yes"}) {
        SCOPED_TRACE(button);
        runFirst(MainMenu::createScene());
        runUntil(1.0);
        tap(centreOf("playBtn"));
        ASSERT_TRUE(untilReady("GamePlayScenceSelection"));
        runUntil(engine::director().time() + 1);
        back();
        frames(20);
        ASSERT_NE(exitDialogOf(), nullptr);
        ASSERT_TRUE(exitDialogOf()->isOpen());

        const std::size_t from = mark();
        down(centreOf(button));
        if (button == std::string("no")) {
            EXPECT_EQ(dialogAnims(from), std::vector<std::string>{"exitOut"});
            EXPECT_FALSE(exitDialogOf()->isOpen());
            EXPECT_FALSE(engine::director().ended());
        } else {
            EXPECT_TRUE(engine::director().ended());
            EXPECT_EQ(engine::director().endReason(), "dialog");
        }
        relaunch();
        engine::trace().clear();
    }
}

// Every name in the registry is its layer's own class name: what a switch asks for is what the
// trace and the scripts call the scene.
TEST_F(SceneSwitchTest, EachRegisteredSceneIsKeyedByItsLayersClassName) {
    const auto names = engine::sceneRegistry().names();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        auto scene = engine::sceneRegistry().create(name);
        ASSERT_NE(scene, nullptr) << name;
        EXPECT_EQ(scene->className(), name);
    }
}

// Every button of the game that switches scene, and the scene it must open: the chain of the
// game, written out here from the scenes' class names rather than from the switching code's own
// constants, so that a switch pointing at the wrong scene shows. Each button is pressed once the
// scene is in (the girls on stage, the shops' and the counter's intros over) and must lead through
// one fade to exactly its target, with no scene reported missing. The target's activation asks
// the ad bridge for an interstitial: load and hide at once, show a fifth of a second later; the
// title screen only hides.
TEST_F(SceneSwitchTest, EveryButtonOfTheChainOpensItsScene) {
    const std::string menu(MainMenu::kClassName), girls(GamePlayScenceSelection::kClassName),
        boards(GamePlayScenceSelectionSecond::kClassName),
        grocery(GamePlaySceneGroceryShopping::kClassName),
        fruits(GamePlaySceneVegnFruitsShopping::kClassName),
        cake(GamePlaySceneCakeMaking::kClassName),
        crockery(GamePlaySceneCrockeryShopping::kClassName),
        cashier(GamePlaySceneCashierItems::kClassName);
    struct Button {
        std::string scene, node, target;
    };
    const std::vector<Button> buttons = {
        {menu, "playBtn", girls},
        {girls, "home", menu},
        {girls, "character1", boards},
        {girls, "character2", boards},
        {girls, "character3", boards},
        {boards, "home", menu},
        {boards, "board1", grocery},
        {boards, "board2", fruits},
        {boards, "board3", cake},
        {boards, "board4", crockery},
        {boards, "board5", cashier},
        {grocery, "home", boards},
        {grocery, "next", fruits},
        {fruits, "home", boards},
        {fruits, "next", cake},
        {cake, "home", boards},
        {cake, "next", crockery},
        {crockery, "home", boards},
        {crockery, "next", cashier},
        {cashier, "home", boards},
        // The end panel's buttons answer wherever the panel is, also while it waits above the
        // screen for the last customer to go: pressed there, they show where they lead.
        {cashier, "gameDoneBg/gameDoneHome", boards},
        {cashier, "gameDoneBg/replay", menu},
    };

    for (const Button& b : buttons) {
        SCOPED_TRACE(b.scene + " " + b.node + " -> " + b.target);
        ASSERT_TRUE(engine::sceneRegistry().has(b.scene));
        enterByFade(engine::sceneRegistry().create(b.scene));
        ASSERT_TRUE(untilReady(b.scene));
        runUntil(engine::director().time() + 3);
        const std::string name = b.node.substr(b.node.find('/') + 1);

        const std::size_t from = mark();
        tap(centreOf(name));
        EXPECT_TRUE(untilReady(b.target));
        std::vector<std::string> switches;
        for (const auto& e : eventsFrom(from, "scene")) switches.push_back(e["to"]);
        EXPECT_EQ(switches, std::vector<std::string>{b.target});
        // Ad calls are timed from the target's entry, the title screen's from the switch.
        double base = -1;
        for (const auto& e : eventsFrom(from)) {
            if ((b.target == menu && e["ev"] == "scene") ||
                (b.target != menu && e["ev"] == "enter" && e["scene"] == b.target)) {
                base = e["t"];
            }
        }
        std::vector<std::string> ads;
        for (const auto& e : eventsFrom(from, "java")) {
            char at[16];
            std::snprintf(at, sizeof at, "%+.2f", e["t"].get<double>() - base);
            ads.push_back(e["method"].get<std::string>() + e["args"].dump() + " " + at);
        }
        const std::vector<std::string> activation =
            b.target == menu
                ? std::vector<std::string>{"hideAd[1] +0.00"}
                : std::vector<std::string>{"loadAd[2] +0.00", "hideAd[1] +0.00", "showAd[2] +0.20"};
        EXPECT_EQ(ads, activation);
        for (const auto& e : eventsFrom(from, "log")) {
            EXPECT_EQ(e["msg"].get<std::string>().find("no scene"), std::string::npos) << e.dump();
        }
        relaunch();
        engine::trace().clear();
    }
}

}  // namespace
