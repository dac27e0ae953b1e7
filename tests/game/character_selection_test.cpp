#include "scenes/menu/character_selection.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "common/scene_names.h"
#include "engine/content/particle_system.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

constexpr const char* kBurst = "particles/tinyExp.plist";
constexpr const char* kTap = "effect sounds/selection.mp3";
constexpr const char* kVoice = "sounds/speaking-sound/choose-girl.MP3";

// The girls' scene reached as the play button reaches it: through the fade from another scene.
class CharacterSelectionTest : public gamefix::SceneTest {
protected:
    // Home's target is in the game, found by name as the runner's is; the boards are not, until a
    // test adds them.
    void configureEngine() override {
        SceneTest::configureEngine();
        engine::sceneRegistry().add<MainMenu>();
    }
    // Switches to the scene and runs until its entry transition has finished.
    GamePlayScenceSelection* enterSelection() {
        entered = enterByFade(GamePlayScenceSelection::createScene());
        while (runningName() != "GamePlayScenceSelection" && engine::director().time() < 3) {
            frames(1);
        }
        readyAt = engine::director().time();
        return layer();
    }
    static GamePlayScenceSelection* layer() {
        if (!running() || running()->children().empty()) return nullptr;
        return dynamic_cast<GamePlayScenceSelection*>(running()->children()[0].get());
    }
    static std::vector<std::string> reactionsFrom(std::size_t from) {
        // The title screen's feed request is the promotion client's (its own tests).
        return briefsFrom(from, {"log", "touch", "frame", "http", "http_done"});
    }
    // The "anim" events of the scene's own two timelines from `from` on.
    static std::vector<std::string> introFrom(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from, "anim")) {
            if (e["timeline"] == "selectionScene.csb" || e["timeline"] == "lightsLayer.csb") {
                out.push_back(brief(e));
            }
        }
        return out;
    }
    double entered = 0;
    double readyAt = 0;
};

TEST_F(CharacterSelectionTest, SetUpPlacesTheButtonsAndHoldsTheEffectsAndTimelinesStill) {
    const std::size_t from = mark();
    auto scene = GamePlayScenceSelection::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(briefsFrom(from, {"log", "music_volume"}),
              (std::vector<std::string>{"frame selectionScene.csb 0", "frame lightsLayer.csb 0"}));
    auto* built = dynamic_cast<GamePlayScenceSelection*>(scene->children()[0].get());
    ASSERT_NE(built, nullptr);

    Node* root = built->layoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->position(), (Vec2{480, 320}));
    EXPECT_EQ(root->anchor(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(root->localZOrder(), 0);
    for (const char* name : {"lights", "character1", "character2", "character3"}) {
        EXPECT_NE(root->childByName(name), nullptr) << name;
    }

    auto* home = dynamic_cast<Sprite*>(scene->findByName("home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->parent(), built);
    EXPECT_EQ(home->imageName(), "home.png");
    EXPECT_EQ(home->position(), (Vec2{180, 50}));
    EXPECT_EQ(home->localZOrder(), 1);
    Node* sound = scene->findByName("soundButton");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->worldBoundingBox().center(), (Vec2{250, 50}));

    // Still stopped once the scene runs: nothing here starts the two dress-up effects, and the
    // burst waits for a finger.
    engine::director().runWithScene(std::move(scene));
    frames(10);
    struct Expected {
        const char* file;
        Vec2 at;
        int z;
    };
    for (const Expected& e :
         {Expected{"particles/DressUpEnd.plist", {480, 320}, 5}, Expected{kBurst, {480, 320}, 6},
          Expected{"particles/dressExp.plist", {510, 50}, 6}}) {
        SCOPED_TRACE(e.file);
        ParticleSystem* ps = effect(built, e.file);
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->isValid());
        EXPECT_EQ(ps->position(), e.at);
        EXPECT_EQ(ps->localZOrder(), e.z);
        EXPECT_FALSE(ps->isActive());
        EXPECT_EQ(ps->particleCount(), 0u);
    }
    exitMenu* dialog = built->exitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), built);
    EXPECT_EQ(dialog->localZOrder(), 30);
    EXPECT_EQ(dialog->globalZOrder(), 10);
}

// Lifting and cancelling both stop it; a touch on no button does nothing else.
TEST_F(CharacterSelectionTest, EveryTouchRestartsTheBurstUnderTheFinger) {
    for (const TouchPhase end : {TouchPhase::ended, TouchPhase::cancelled}) {
        SCOPED_TRACE(end == TouchPhase::ended ? "ended" : "cancelled");
        GamePlayScenceSelection* selection = enterSelection();
        ASSERT_NE(selection, nullptr);
        ParticleSystem* burst = effect(selection, kBurst);
        ASSERT_NE(burst, nullptr);
        addProbe();
        // Two points on a picture, not on a button.
        Node* banner = node("banner");
        ASSERT_NE(banner, nullptr);
        const Rect box = banner->worldBoundingBox();
        for (const Vec2 finger : {box.center(), box.origin + Vec2{10, 10}}) {
            const std::size_t from = mark();
            down(finger);
            const auto restart = eventsFrom(from, "particle");
            ASSERT_EQ(restart.size(), 1u);
            EXPECT_EQ(restart[0]["file"], kBurst);
            EXPECT_EQ(restart[0]["x"], finger.x);
            EXPECT_EQ(restart[0]["y"], finger.y);
            EXPECT_EQ(reactionsFrom(from),
                      std::vector<std::string>{"particle " + std::string(kBurst)});
            EXPECT_TRUE(burst->isActive());

            const Vec2 moved = finger + Vec2{40, -30};
            touch(TouchPhase::moved, moved);
            EXPECT_EQ(burst->position(), moved);
            touch(end, moved);
            EXPECT_FALSE(burst->isActive());
        }
        EXPECT_EQ(probeBegan, 0);               // claimed and swallowed
        EXPECT_EQ(events("scene").size(), 2u);  // the two of the way in
        relaunch();
        engine::trace().clear();
        probeBegan = 0;
    }
}

// Home is tapped while the intro waits for its first step, which would fall inside the fade.
TEST_F(CharacterSelectionTest, HomeGoesBackToTheTitleScreenAndTheIntroNeverPlays) {
    GamePlayScenceSelection* selection = enterSelection();
    ASSERT_NE(selection, nullptr);
    runUntil(readyAt + 0.7);
    ListenerId probe = addProbe();
    const std::size_t from = mark();
    down(centreOf("home"));
    EXPECT_FALSE(engine::director().ended()) << "the tap on home ended the game";

    const auto seen = reactionsFrom(from);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0], "particle " + std::string(kBurst));
    EXPECT_EQ(seen[1], "store touchState=false");
    EXPECT_EQ(seen[2], "stop_effects");
    EXPECT_EQ(seen[3], kTap);
    EXPECT_EQ(seen.back(), "scene MainMenu 0.5");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "scene MainMenu 0.5"), 1);
    EXPECT_FALSE(registered(probe));
    EXPECT_EQ(selection->runningActionCount(), 0u);

    runUntil(readyAt + 5);
    EXPECT_EQ(introFrom(from), std::vector<std::string>{});
    EXPECT_EQ(runningName(), "MainMenu");
    EXPECT_EQ(events("ready").back()["scene"], "MainMenu");
}

// Each girl leads to the board selection. While it is not registered a girl's tap takes no leaving
// step: only the touch burst shows, and the scene goes on with its intro, answering touches. Once
// it is, the girl takes her leaving steps: character1 leaves the intro running; 2 and 3 stop it.
// Which girl was tapped is stored nowhere.
TEST_F(CharacterSelectionTest, EachGirlLeavesForTheBoardsOrLeavesTheSceneWorking) {
    const std::vector<std::string> keepsIntro = {"stop_effects", "store touchState=false", kTap};
    const std::vector<std::string> stopsIntro = {"store touchState=false", "stop_effects", kTap};
    const std::string boards(scenename::boards);
    const bool switches = engine::sceneRegistry().has(boards);
    struct Case {
        const char* girl;
        const std::vector<std::string>& steps;
        bool introGoesOn;
    };
    for (const Case& c :
         {Case{"character1", keepsIntro, true}, Case{"character2", stopsIntro, false},
          Case{"character3", stopsIntro, false}}) {
        SCOPED_TRACE(c.girl);
        GamePlayScenceSelection* selection = enterSelection();
        ASSERT_NE(selection, nullptr);
        // All three girls are in (and tappable) once "charactersInAnim" is over; the intro's
        // last step, at 3 s, is still to come.
        runUntil(readyAt + 2.5);
        const ListenerId probe = addProbe();
        const std::size_t from = mark();
        down(centreOf(c.girl));

        std::vector<std::string> expected = {"particle " + std::string(kBurst)};
        if (switches) expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        std::vector<std::string> seen = reactionsFrom(from);
        if (switches) {
            const auto request = std::find(seen.begin(), seen.end(), "scene " + boards + " 0.5");
            ASSERT_NE(request, seen.end());
            seen.erase(request, seen.end());
            std::erase_if(seen, [](const std::string& e) { return e == "music_volume"; });
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(registered(probe), !switches);
        std::vector<std::string> written;
        for (const auto& e : eventsFrom(from, "store")) written.push_back(brief(e));
        EXPECT_EQ(written, switches ? std::vector<std::string>{"store touchState=false"}
                                    : std::vector<std::string>{});
        if (switches) {
            relaunch();
            engine::trace().clear();
            continue;
        }

        runUntil(readyAt + 4);
        const std::vector<std::string> lastStep = {"anim lightsLayer.csb lightsMovingAnim",
                                                   "anim selectionScene.csb charactersScaleAnim"};
        EXPECT_EQ(introFrom(from), lastStep);
        // Still listening: a second tap shows its burst again.
        const std::size_t again = mark();
        tap(centreOf(c.girl));
        EXPECT_EQ(reactionsFrom(again),
                  (std::vector<std::string>{"particle " + std::string(kBurst)}));
        EXPECT_TRUE(eventsFrom(from, "scene").empty());
        EXPECT_EQ(runningName(), "GamePlayScenceSelection");
        relaunch();
        engine::trace().clear();
    }
}

// Home and character1 under one finger (character1 moved onto home): both act, home first, and
// the title screen is still the scene asked for.
TEST_F(CharacterSelectionTest, APointInsideTwoButtonsTriggersBothInOrder) {
    ASSERT_NE(enterSelection(), nullptr);
    runUntil(readyAt + 2.5);
    Node* girl = node("character1");
    ASSERT_NE(girl, nullptr);
    const Vec2 home = centreOf("home");
    Node* parent = girl->parent();
    girl->setPosition(girl->position() + parent->toNodeSpace(home) -
                      parent->toNodeSpace(centreOf("character1")));
    ASSERT_TRUE(girl->worldBoundingBox().contains(home));

    const std::size_t from = mark();
    down(home);
    EXPECT_FALSE(engine::director().ended()) << "the tap on home ended the game";
    const auto seen = reactionsFrom(from);
    ASSERT_GE(seen.size(), 4u);
    // home's steps, the title screen built and asked for, then character1's steps.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"particle " + std::string(kBurst), "store touchState=false",
                                        "stop_effects", kTap}));
    const auto request = std::find(seen.begin(), seen.end(), "scene MainMenu 0.5");
    ASSERT_NE(request, seen.end());
    // character1's steps follow only if the board selection exists; its own request would then
    // replace the title screen's.
    if (engine::sceneRegistry().has(std::string(scenename::boards))) {
        EXPECT_EQ(std::vector<std::string>(request + 1, request + 4),
                  (std::vector<std::string>{"stop_effects", "store touchState=false", kTap}));
        return;
    }
    EXPECT_EQ(std::vector<std::string>(request + 1, seen.end()), std::vector<std::string>{});
    runUntil(readyAt + 4);
    EXPECT_EQ(runningName(), "MainMenu");
}

}  // namespace
