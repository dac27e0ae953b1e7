// The game's scene switches end to end: what survives a switch and what must not.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/platform/kv_store.h"
#include "promotion/exit_menu.h"
#include "scenes/menu/character_selection.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

class SceneSwitchTest : public gamefix::SceneTest {
protected:
    // Runs frames until `name` has finished its entry transition; false after 5 s.
    bool untilReady(const std::string& name) {
        const double until = Director::shared().time() + 5;
        while (Director::shared().time() < until) {
            if (runningName() == name && !Director::shared().inTransition()) return true;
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
        runUntil(Director::shared().time() + 1);
        back();
        frames(20);
        ASSERT_NE(exitDialogOf(), nullptr);
        ASSERT_TRUE(exitDialogOf()->isOpen());

        const std::size_t from = mark();
        down(centreOf(button));
        if (button == std::string("no")) {
            EXPECT_EQ(dialogAnims(from), std::vector<std::string>{"exitOut"});
            EXPECT_FALSE(exitDialogOf()->isOpen());
            EXPECT_FALSE(Director::shared().ended());
        } else {
            EXPECT_TRUE(Director::shared().ended());
            EXPECT_EQ(Director::shared().endReason(), "dialog");
        }
        Director::shared().reset();
        Trace::shared().clear();
    }
}

}  // namespace
