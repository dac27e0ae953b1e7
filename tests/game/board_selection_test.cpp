#include "scenes/menu/board_selection.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "engine/content/particle_system.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "promotion/exit_menu.h"
#include "scenes/menu/character_selection.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;
using Boards = GamePlayScenceSelectionSecond;

constexpr const char* kBurst = "particles/tinyExp.plist";
constexpr const char* kTap = "effect sounds/selection.mp3";
constexpr const char* kName = "GamePlayScenceSelectionSecond";

// What a child meets on each board: the line it speaks and the activity it opens.
struct Board {
    const char* node;
    const char* voice;
    const char* scene;
};
const Board kBoards[] = {
    {"board1", "sounds/selectionsound/0.mp3", "GamePlaySceneGroceryShopping"},
    {"board2", "sounds/selectionsound/1.mp3", "GamePlaySceneVegnFruitsShopping"},
    {"board3", "sounds/selectionsound/2.mp3", "GamePlaySceneCakeMaking"},
    {"board4", "sounds/selectionsound/3.mp3", "GamePlaySceneCrockeryShopping"},
    {"board5", "sounds/selectionsound/4.mp3", "GamePlaySceneCashierItems"},
};

// The effects nothing in the scene starts: where they stand and at which z.
struct Still {
    const char* file;
    Vec2 at;
    int z;
};
const Still kStill[] = {
    {"particles/DressUpEnd.plist", {480, 320}, 5},  {"particles/dressExp.plist", {510, 50}, 6},
    {"particles/shineStar.plist", {410, 200}, 6},   {"particles/explosion.plist", {480, 320}, 6},
    {"particles/explosion_1.plist", {480, 320}, 6}, {"particles/explosion_2.plist", {480, 320}, 6},
    {"particles/explosion1.plist", {480, 320}, 6},  {"particles/explosion4.plist", {480, 320}, 6},
    {"particles/explosionN.plist", {480, 320}, 6},  {"particles/expN1.plist", {480, 320}, 6},
    {"particles/expN3.plist", {480, 320}, 6},       {"particles/bubble.plist", {380, 725}, 6},
};

// The boards reached as the girls reach them: through the fade, with the game's scenes known by
// name, so that each board opens whatever of the game exists.
class BoardSelectionTest : public gamefix::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        registerScenes();
    }
    // Switches to the scene and runs until its entry transition has finished.
    Boards* enterBoards() {
        entered = enterByFade(Boards::createScene());
        while (runningName() != kName && engine::director().time() < 3) frames(1);
        readyAt = engine::director().time();
        return layer();
    }
    static Boards* layer() {
        if (!running() || running()->children().empty()) return nullptr;
        return dynamic_cast<Boards*>(running()->children()[0].get());
    }
    static std::vector<std::string> reactionsFrom(std::size_t from) {
        // The title screen's feed request is the promotion client's (its own tests).
        return briefsFrom(from, {"log", "touch", "frame", "music_volume", "http", "http_done"});
    }
    // The "anim" events of the scene's own two timelines from `from` on.
    static std::vector<std::string> introFrom(std::size_t from) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from, "anim")) {
            if (e["timeline"] == "selectionSceneSecond.csb" ||
                e["timeline"] == "numbersBlink.csb") {
                out.push_back(brief(e));
            }
        }
        return out;
    }
    // Runs frames until the scene `name` has finished its entry transition (at most 3 s).
    void untilReady(const std::string& name) {
        const double until = engine::director().time() + 3;
        while (engine::director().time() < until) {
            const auto ready = events("ready");
            if (!ready.empty() && ready.back()["scene"] == name) return;
            frames(1);
        }
        ADD_FAILURE() << name << " never became ready";
    }
    double entered = 0;
    double readyAt = 0;
};

TEST_F(BoardSelectionTest, SetUpFindsTheBoardsAndPutsUpTheButtonsTheParkedEffectsWaitForEntry) {
    const std::size_t from = mark();
    auto scene = Boards::createScene();
    ASSERT_NE(scene, nullptr);
    // Only the layout is posed: the badges rest on their own fields until they blink.
    EXPECT_EQ(briefsFrom(from, {"log", "music_volume"}),
              std::vector<std::string>{"frame selectionSceneSecond.csb 0"});
    auto* built = dynamic_cast<Boards*>(scene->children()[0].get());
    ASSERT_NE(built, nullptr);

    Node* root = built->layoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->position(), (Vec2{480, 320}));
    EXPECT_EQ(root->anchor(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(root->localZOrder(), 0);
    Node* numbers = root->childByName("numbers");
    ASSERT_NE(numbers, nullptr);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(built->board(i), nullptr) << i;
        EXPECT_EQ(built->board(i)->parent(), numbers);
        EXPECT_EQ(built->board(i)->name(), kBoards[i].node);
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
    EXPECT_NE(effect(built, kBurst), nullptr);
    EXPECT_EQ(effect(built, "particles/shineStar.plist"), nullptr);
    EXPECT_EQ(built->exitDialog(), nullptr);

    engine::director().runWithScene(std::move(scene));
    for (const Still& s : kStill) {
        SCOPED_TRACE(s.file);
        ParticleSystem* ps = effect(built, s.file);
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->isValid());
        EXPECT_EQ(ps->position(), s.at);
        EXPECT_EQ(ps->localZOrder(), s.z);
    }
    exitMenu* dialog = built->exitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), built);
    EXPECT_EQ(dialog->localZOrder(), 30);
    EXPECT_EQ(dialog->globalZOrder(), 10);
}

// Opened at once (as --start opens it) and left within 0.2 s. Home stops the scene's actions, so
// its ad is never shown. A board does not: the ad still comes at 0.2 s, inside the fade, and the
// scene the board opened asks for its own, on its own clock.
TEST_F(BoardSelectionTest, LeftWithinAFifthOfASecondOnlyABoardStillShowsTheAd) {
    for (const char* button : {"home", "board1"}) {
        SCOPED_TRACE(button);
        runFirst(Boards::createScene());
        frames(2);
        const std::size_t from = mark();
        tap(centreOf(button));
        runUntil(2);
        std::vector<double> shown;
        for (const auto& e : events("java")) {
            if (e["method"] == "showAd") shown.push_back(e["t"]);
        }
        if (button == std::string("home")) {
            EXPECT_EQ(shown, std::vector<double>{});  // and the title screen only hides
        } else {
            const auto enter = eventsFrom(from, "enter");
            ASSERT_EQ(enter.size(), 1u);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_NEAR(shown[0], 0.2, 0.0015);
            EXPECT_NEAR(shown[1], enter[0]["t"].get<double>() + 0.2, 0.0015);
        }
        relaunch();
        registerScenes();
        engine::trace().clear();
    }
}

// Nothing starts them: not the intro, not a touch on nothing, not the numbers' blink.
TEST_F(BoardSelectionTest, TheParkedEffectsAreNeverDrawn) {
    Boards* boards = enterBoards();
    ASSERT_NE(boards, nullptr);
    const Vec2 nowhere = centreOf("character2");
    for (int i = 0; i < 150; ++i) {
        if (i % 40 == 0) tap(nowhere);
        frames(1);
        for (const Still& s : kStill) {
            const ParticleSystem* ps = effect(boards, s.file);
            ASSERT_NE(ps, nullptr) << s.file;
            ASSERT_FALSE(ps->isActive()) << s.file << " at frame " << i;
            ASSERT_EQ(ps->particleCount(), 0u) << s.file << " at frame " << i;
        }
    }
    for (const auto& e : events("particle")) EXPECT_EQ(e["file"], kBurst);
    EXPECT_EQ(introFrom(0).size(), 2u);  // the blink ran meanwhile
}

// A touch on the wall, a girl or the gap between two boards: the burst restarts at the finger and
// follows it until it lifts or is cancelled, and nothing else happens.
TEST_F(BoardSelectionTest, ATapOnNothingOnlyRestartsTheBurst) {
    Boards* boards = enterBoards();
    ASSERT_NE(boards, nullptr);
    runUntil(readyAt + 3);
    ParticleSystem* burst = effect(boards, kBurst);
    ASSERT_NE(burst, nullptr);
    addProbe();
    const Vec2 gap = (centreOf("board1") + centreOf("board2")) * 0.5f;
    const Vec2 points[] = {centreOf("character1"), gap, {8, 632}, {480, 600}};
    std::vector<Rect> controls = {node("home")->worldBoundingBox(),
                                  node("soundButton")->worldBoundingBox()};
    for (int i = 0; i < 5; ++i) controls.push_back(boards->board(i)->worldBoundingBox());
    int k = 0;
    for (const Vec2 finger : points) {
        SCOPED_TRACE(testing::Message() << finger.x << "," << finger.y);
        for (const Rect& r : controls) ASSERT_FALSE(r.contains(finger));
        const std::size_t from = mark();
        down(finger);
        EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{"particle " + std::string(kBurst)});
        const auto restart = eventsFrom(from, "particle");
        ASSERT_EQ(restart.size(), 1u);
        EXPECT_EQ(restart[0]["x"], finger.x);
        EXPECT_EQ(restart[0]["y"], finger.y);
        EXPECT_TRUE(burst->isActive());
        const Vec2 moved = finger + Vec2{30, -20};
        touch(TouchPhase::moved, moved);
        EXPECT_EQ(burst->position(), moved);
        touch(k++ % 2 ? TouchPhase::cancelled : TouchPhase::ended, moved);
        EXPECT_FALSE(burst->isActive());
        EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{"particle " + std::string(kBurst)});
    }
    EXPECT_EQ(probeBegan, 0);  // claimed and swallowed
    EXPECT_EQ(runningName(), kName);
}

// Each board speaks its own line and opens exactly its scene; the line goes on into that scene.
// The intro is not stopped: the numbers still start to blink in the fade. A board whose activity
// is not in the game yet speaks its line and leaves the boards working.
TEST_F(BoardSelectionTest, EachBoardSpeaksItsLineAndOpensExactlyItsScene) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.node);
        const bool exists = engine::sceneRegistry().has(b.scene);
        Boards* boards = enterBoards();
        ASSERT_NE(boards, nullptr);
        runUntil(readyAt + 2.2);  // the numbers' blink is 0.3 s away
        const engine::ListenerId probe = addProbe();
        const std::size_t from = mark();
        down(centreOf(b.node));
        const std::string voice = std::string("effect ") + b.voice;

        const auto seen = reactionsFrom(from);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], "particle " + std::string(kBurst));
        if (!exists) {
            EXPECT_EQ(seen, (std::vector<std::string>{seen[0], "stop_effects", voice}));
            EXPECT_TRUE(registered(probe));
            runUntil(readyAt + 3);
            EXPECT_EQ(runningName(), kName);
            EXPECT_EQ(introFrom(from),
                      std::vector<std::string>{"anim numbersBlink.csb numbersBlinkAnim"});
            // Still answering: home works.
            up(centreOf(b.node));
            tap(centreOf("home"));
            untilReady("MainMenu");
            EXPECT_EQ(events("scene").back()["to"], "MainMenu");
        } else {
            ASSERT_GE(seen.size(), 5u);
            EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
                      (std::vector<std::string>{seen[0], "stop_effects", "store touchState=false",
                                                voice}));
            const auto scenes = eventsFrom(from, "scene");
            ASSERT_EQ(scenes.size(), 1u);
            EXPECT_EQ(scenes[0]["to"], b.scene);
            EXPECT_EQ(scenes[0]["fade"], 0.5);
            EXPECT_EQ(seen.back(), "scene " + std::string(b.scene) + " 0.5");
            EXPECT_FALSE(registered(probe));
            untilReady(b.scene);
            EXPECT_EQ(runningName(), b.scene);
            EXPECT_EQ(introFrom(from),
                      std::vector<std::string>{"anim numbersBlink.csb numbersBlinkAnim"});
            // Nothing stopped the line up to the new scene's entry transition's end.
            const long spoken = indexOf([&](const nlohmann::json& e) {
                return e["ev"] == "effect" && e["path"] == b.voice;
            });
            ASSERT_GE(spoken, static_cast<long>(from));
            const double newReady = events("ready").back()["t"];
            for (const auto& e : eventsFrom(static_cast<std::size_t>(spoken), "stop_effects")) {
                EXPECT_GT(e["t"].get<double>(), newReady) << e.dump();
            }
        }
        relaunch();
        registerScenes();
        engine::trace().clear();
        probeBegan = 0;
    }
}

// Home stops the intro, and leads to the title screen, not to the girls.
TEST_F(BoardSelectionTest, HomeGoesBackToTheTitleScreenAndStopsTheIntro) {
    Boards* boards = enterBoards();
    ASSERT_NE(boards, nullptr);
    runUntil(readyAt + 2.2);
    const engine::ListenerId probe = addProbe();
    const std::size_t from = mark();
    down(centreOf("home"));
    const auto seen = reactionsFrom(from);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"particle " + std::string(kBurst), "store touchState=false",
                                        "stop_effects", kTap}));
    EXPECT_EQ(seen.back(), "scene MainMenu 0.5");
    EXPECT_EQ(eventsFrom(from, "scene").size(), 1u);
    EXPECT_FALSE(registered(probe));
    EXPECT_EQ(boards->runningActionCount(), 0u);
    untilReady("MainMenu");
    EXPECT_EQ(introFrom(from), std::vector<std::string>{});
    EXPECT_EQ(runningName(), "MainMenu");
}

// A table that cannot be read (the game's is compiled in) leaves a wall with no boards, whose
// home button still leads back to the title screen.
TEST_F(BoardSelectionTest, ATableThatCannotBeReadLeavesNoBoardsAndHomeWorking) {
    const BoardTable broken = parseBoardTable("{\"boards\": ");
    enterByFade(Boards::createSceneWith(broken));
    runUntil(engine::director().time() + 3);
    Boards* boards = layer();
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->boardCount(), 0);
    for (Vec2 p : {Vec2{165, 440}, Vec2{480, 440}, Vec2{795, 205}}) tap(p);
    EXPECT_EQ(runningName(), kName);
    down(centreOf("home"));
    untilReady("MainMenu");
    EXPECT_EQ(runningName(), "MainMenu");
    const auto logs = events("log");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const nlohmann::json& e) {
        return e["msg"] == "table boards.json: the table is not JSON";
    }));
}

// An effects table that cannot be read (the game's is compiled in) leaves the wall without its
// effects: a board still speaks and opens its activity, and nothing is burst.
TEST_F(BoardSelectionTest, AnEffectsTableThatCannotBeReadLeavesTheBoardsWorking) {
    const EffectsTable broken = parseEffectsTable("{\"stage\": ");
    enterByFade(Boards::createSceneWith(boardTable(), broken));
    runUntil(engine::director().time() + 3);
    Boards* boards = layer();
    ASSERT_NE(boards, nullptr);
    for (const auto& child : boards->children()) {
        EXPECT_EQ(dynamic_cast<const ParticleSystem*>(child.get()), nullptr) << child->name();
    }
    const std::size_t from = mark();
    down(centreOf("board5"));
    EXPECT_EQ(eventsFrom(from, "particle").size(), 0u);
    const auto voices = eventsFrom(from, "effect");
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]["path"], kBoards[4].voice);
    untilReady(kBoards[4].scene);
    EXPECT_EQ(runningName(), kBoards[4].scene);
    const auto logs = events("log");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const nlohmann::json& e) {
        return e["msg"] == "table effects.json: the table is not JSON";
    }));
}

// Two fingers land on two boards in one frame: the first opens its scene, the second finds no
// one listening.
TEST_F(BoardSelectionTest, TwoFingersOnTwoBoardsOpenOnlyTheFirst) {
    ASSERT_NE(enterBoards(), nullptr);
    runUntil(readyAt + 1);
    const std::size_t from = mark();
    engine::director().queueTouch(TouchPhase::began, 0, centreOf("board1"));
    engine::director().queueTouch(TouchPhase::began, 1, centreOf("board2"));
    frames(1);
    const auto scenes = eventsFrom(from, "scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["to"], kBoards[0].scene);
    const auto voices = eventsFrom(from, "effect");
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]["path"], kBoards[0].voice);
}

// The exit dialog lets touches through to the boards. Left open by a board's tap, it goes with
// the boards and the store no longer says a dialog is showing; the touch lock stays as the switch
// left it.
TEST_F(BoardSelectionTest, ADialogLeftOpenByABoardStoresThatItIsNoLongerShown) {
    Boards* boards = enterBoards();
    ASSERT_NE(boards, nullptr);
    runUntil(readyAt + 1);
    back();
    ASSERT_TRUE(engine::store().getBool("exitVisible", false));
    const std::size_t from = mark();
    tap(centreOf("board1"));
    untilReady(kBoards[0].scene);
    EXPECT_FALSE(engine::store().getBool("exitVisible", true));
    std::vector<bool> stored;
    for (const auto& e : eventsFrom(from, "store")) {
        if (e["key"] == "exitVisible") stored.push_back(e["value"].get<bool>());
    }
    EXPECT_EQ(stored, std::vector<bool>{false});
    EXPECT_FALSE(engine::store().getBool("touchState", true));
}

// Whichever girl is chosen, the boards come next.
TEST_F(BoardSelectionTest, EveryGirlLeadsHere) {
    for (const char* girl : {"character1", "character2", "character3"}) {
        SCOPED_TRACE(girl);
        enterByFade(GamePlayScenceSelection::createScene());
        untilReady("GamePlayScenceSelection");
        runUntil(engine::director().time() + 2.5);  // the girls are in
        tap(centreOf(girl));
        untilReady(kName);
        EXPECT_EQ(runningName(), kName);
        relaunch();
        registerScenes();
        engine::trace().clear();
    }
}

}  // namespace
