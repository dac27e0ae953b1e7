// What the two selection scenes do alike as they come in: each activation asks for an ad (load
// and hide at once, show 0.2 s later, every time, nothing limits the rate), then at the end of the
// fade each speaks its line and its intro starts its animations at their own moments.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenes/menu/board_selection.h"
#include "scenes/menu/character_selection.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

class SelectionScenesTest : public gamefix::SceneTest {};

struct Step {
    std::string anim;
    double after;  // seconds after the entry transition
    bool loop;
};
struct Selection {
    const char* name;
    std::function<std::unique_ptr<Scene>()> build;
    const char* voice;
    std::vector<Step> intro;
};

TEST_F(SelectionScenesTest, EachAsksForAnAdOnEveryActivationThenSpeaksAndPlaysItsIntro) {
    const std::vector<Selection> scenes = {
        {"GamePlayScenceSelection",
         &GamePlayScenceSelection::createScene,
         "sounds/speaking-sound/choose-girl.MP3",
         {{"anim selectionScene.csb charactersInAnim", 1.0, false},
          {"anim lightsLayer.csb lightsMovingAnim", 3.0, true},
          {"anim selectionScene.csb charactersScaleAnim", 3.0, true}}},
        {"GamePlayScenceSelectionSecond",
         &GamePlayScenceSelectionSecond::createScene,
         "sounds/startSP.mp3",
         {{"anim selectionSceneSecond.csb charactersMovingAnim", 0.5, true},
          {"anim numbersBlink.csb numbersBlinkAnim", 2.5, true}}},
    };
    const std::vector<std::string> ads = {"java loadAd [2]", "java hideAd [1]", "java showAd [2]"};
    for (const Selection& s : scenes) {
        SCOPED_TRACE(s.name);
        relaunch();
        engine::trace().clear();
        const double entered = enterByFade(s.build());
        runUntil(entered + 4.5);
        ASSERT_EQ(runningName(), s.name);

        std::vector<std::string> asked;
        for (const auto& e : events("java")) {
            asked.push_back(brief(e));
            EXPECT_TRUE(at(e, e["method"] == "showAd" ? entered + 0.2 : entered)) << e.dump();
        }
        EXPECT_EQ(asked, ads);
        const double readyAt = entered + 0.5;
        EXPECT_EQ(events("ready").back()["scene"], s.name);
        EXPECT_TRUE(at(events("ready").back(), readyAt));

        const auto effects = events("effect");
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]["path"], s.voice);
        EXPECT_TRUE(at(effects[0], readyAt));

        const auto anims = events("anim");
        ASSERT_EQ(anims.size(), s.intro.size());
        for (std::size_t i = 0; i < anims.size(); ++i) {
            EXPECT_EQ(brief(anims[i]), s.intro[i].anim);
            EXPECT_EQ(anims[i]["loop"], s.intro[i].loop) << s.intro[i].anim;
            EXPECT_TRUE(at(anims[i], readyAt + s.intro[i].after)) << anims[i].dump();
        }

        // Coming in once more asks again.
        const std::size_t again = mark();
        engine::director().replaceScene(s.build(), 0.5);
        frames(1);
        const double second = engine::director().time();
        runUntil(second + 1);
        std::vector<std::string> askedAgain;
        for (const auto& e : eventsFrom(again, "java")) {
            askedAgain.push_back(brief(e));
            EXPECT_TRUE(at(e, e["method"] == "showAd" ? second + 0.2 : second)) << e.dump();
        }
        EXPECT_EQ(askedAgain, ads);
    }
}

}  // namespace
