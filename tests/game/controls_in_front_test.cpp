// The buttons a child presses are drawn in front of the scene's characters: the girls who walk
// into the title screen pass behind its speaker button, and the kitchen's girl sliding in passes
// behind the camera, the house and the speaker.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/draw_list.h"
#include "scenes/cake/cake_making.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

class ControlsInFrontTest : public gamefix::SceneTest {
protected:
    // Where `name` comes in the running scene's drawing order; -1 if it is not drawn.
    static long drawnAt(const std::vector<DrawItem>& items, const std::string& name) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const DrawItem& d) { return d.node->name() == name; });
        return it == items.end() ? -1 : static_cast<long>(it - items.begin());
    }
};

TEST_F(ControlsInFrontTest, ButtonsAreDrawnAfterTheCharactersWhoPassThem) {
    const struct {
        const char* scene;
        std::unique_ptr<Scene> (*create)();
        double at;  // seconds after the start: every character is in
        std::vector<std::string> characters, controls;
    } cases[] = {
        {"title", &MainMenu::createScene, 2.5, {"girl1", "girl2", "girl3"}, {"soundButton"}},
        {"kitchen",
         &GamePlaySceneCakeMaking::createScene,
         1.0,
         {"girl"},
         {"capture", "home", "soundButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        runFirst(c.create());
        runUntil(c.at);
        std::vector<DrawItem> items;
        collectDrawList(*running(), items);
        for (const std::string& character : c.characters) {
            const long behind = drawnAt(items, character);
            ASSERT_GE(behind, 0) << character << " is not drawn";
            for (const std::string& control : c.controls) {
                const long front = drawnAt(items, control);
                ASSERT_GE(front, 0) << control << " is not drawn";
                EXPECT_GT(front, behind) << control << " drawn behind " << character;
            }
        }
        relaunch();
    }
}

}  // namespace
