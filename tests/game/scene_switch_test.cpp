// The game's scene switches end to end: what survives a switch and what must not.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "common/keys.h"
#include "engine/core/engine.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "promotion/exit_menu.h"
#include "scenes/menu/character_selection.h"
#include "scenes/menu/main_menu.h"
#include "scenes/shopping/crockery_shopping.h"
#include "scenes/shopping/grocery_shopping.h"
#include "scenes/shopping/shopping_scene.h"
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

// Every button of the game that switches scene, with the target named in the game's code. A
// registered target is reached through the fade; one that is not yet part of the game is logged,
// and the scene stays and answers the next press as it did the first.
TEST_F(SceneSwitchTest, EverySwitchReachesItsTargetOrLeavesTheSceneWorking) {
    struct Button {
        std::string scene, node, target;
    };
    std::vector<Button> buttons = {
        {std::string(MainMenu::kClassName), "playBtn",
         std::string(GamePlayScenceSelection::kClassName)},
        {std::string(GamePlayScenceSelection::kClassName), "home",
         std::string(MainMenu::kClassName)},
    };
    for (const char* girl : {"character1", "character2", "character3"}) {
        buttons.push_back({std::string(GamePlayScenceSelection::kClassName), girl,
                           GamePlayScenceSelection::kBoardsScene});
    }
    for (const std::string_view shop :
         {GamePlaySceneGroceryShopping::kClassName, GamePlaySceneVegnFruitsShopping::kClassName,
          GamePlaySceneCrockeryShopping::kClassName}) {
        auto scene = engine::sceneRegistry().create(std::string(shop));
        ASSERT_NE(scene, nullptr) << shop;
        const auto* layer = dynamic_cast<ShoppingScene*>(scene->children()[0].get());
        ASSERT_NE(layer, nullptr) << shop;
        buttons.push_back({std::string(shop), "home", ShoppingScene::kHomeScene});
        buttons.push_back({std::string(shop), "next", layer->data().nextTarget});
        engine::trace().clear();
    }

    for (const Button& b : buttons) {
        SCOPED_TRACE(b.scene + " " + b.node + " -> " + b.target);
        ASSERT_TRUE(engine::sceneRegistry().has(b.scene));
        enterByFade(engine::sceneRegistry().create(b.scene));
        ASSERT_TRUE(untilReady(b.scene));
        runUntil(engine::director().time() + 3);  // the girls are in, the shops' intros over
        const auto missing = [&](std::size_t from) {
            std::size_t n = 0;
            for (const auto& e : eventsFrom(from, "log")) {
                n += e["msg"].get<std::string>().find(b.target) != std::string::npos;
            }
            return n;
        };

        const std::size_t from = mark();
        tap(centreOf(b.node));
        if (engine::sceneRegistry().has(b.target)) {
            EXPECT_TRUE(untilReady(b.target));
            EXPECT_EQ(missing(from), 0u);
        } else {
            EXPECT_EQ(missing(from), 1u);
            EXPECT_TRUE(eventsFrom(from, "scene").empty());
            const std::size_t again = mark();
            tap(centreOf(b.node));
            EXPECT_EQ(missing(again), 1u) << "the second press found nobody listening";
            EXPECT_EQ(runningName(), b.scene);
        }
        relaunch();
        engine::trace().clear();
    }
}

}  // namespace
