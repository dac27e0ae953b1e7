#include "scenes/menu/main_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/content/particle_system.h"
#include "engine/graph/menu.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "scenes/menu/character_selection.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

constexpr const char* kTap = "effect sounds/selection.mp3";
constexpr const char* kHearts = "particles/playHeart.plist";

class MainMenuTest : public gamefix::SceneTest {
protected:
    // The play button's target is in the game, found by name as the runner's is.
    void configureEngine() override {
        SceneTest::configureEngine();
        engine::sceneRegistry().add<GamePlayScenceSelection>();
    }
    // The title screen as the first scene, with its intro played.
    MainMenu* runMenu() {
        runFirst(MainMenu::createScene());
        runUntil(1.0);
        return layer();
    }
    static MainMenu* layer() {
        if (!running() || running()->children().empty()) return nullptr;
        return dynamic_cast<MainMenu*>(running()->children()[0].get());
    }
    // brief() of the events from `from` on, without the log lines, the trace of the touches
    // themselves and the timelines' frame jumps.
    static std::vector<std::string> reactionsFrom(std::size_t from) {
        return briefsFrom(from, {"log", "touch", "frame"});
    }
};

// ---- building and becoming active ----

TEST_F(MainMenuTest, BuildsTheLayoutPausedAndStartsTheMusicOnlyWhenTheSwitchIsOn) {
    for (const bool soundOn : {true, false}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        engine::store().setBool(keys::soundState, soundOn);
        // Reset in each pass, because building the menu writes true; otherwise the second pass
        // would lack the store and http entries it expects.
        engine::store().setBool(keys::dDone, false);
        // Marked after the two writes above, so the test's own store events stay out of the
        // compared slice.
        const std::size_t from = mark();
        auto scene = MainMenu::createScene();
        ASSERT_NE(scene, nullptr);

        // Finding "dDone" false, it asks for the more-apps feed.
        std::vector<std::string> expected = {"music_volume", "store dDone=true",
                                             "http " + Promotion::moreAppsAddress(),
                                             "java hideAd [1]", "frame mainScene.csb 0"};
        // The music has a fixed place: after the main layout is loaded and before the three button
        // and title timelines.
        if (soundOn) expected.push_back("music bg.mp3");
        for (const char* t : {"playBtn.csb", "moreApps.csb", "title.csb"}) {
            expected.push_back(std::string("frame ") + t + " 0");
        }
        EXPECT_EQ(briefsFrom(from), expected);
        const auto volume = eventsFrom(from, "music_volume");
        ASSERT_EQ(volume.size(), 1u);
        // The volume is set in both cases, to 0 when the switch is off; only the start of the
        // track depends on the switch.
        EXPECT_EQ(volume[0]["volume"], soundOn ? 1.0 : 0.0);
        for (const auto& music : eventsFrom(from, "music")) EXPECT_EQ(music["loop"], true);
        // Nothing is put on the layer before it becomes active.
        EXPECT_EQ(scene->findByName("playBtn"), nullptr);
        EXPECT_EQ(scene->findByName("soundButton"), nullptr);
    }
}

TEST_F(MainMenuTest, BecomingActivePutsTheButtonEffectsLayoutAndDialogInPlace) {
    const std::size_t from = mark();
    runFirst(MainMenu::createScene());
    // The dialog switches the touch lock on as it is built; the overlay starts hidden and the
    // panel in its closed pose.
    const std::vector<std::string> activation = {"scene MainMenu 0",      "enter MainMenu",
                                                 "store touchState=true", "visible black=false",
                                                 "frame exitMenu.csb 0",  "ready MainMenu"};
    std::vector<std::string> seen = briefsFrom(from);
    // Guards the erase below: with fewer than six events, end minus six would point before the
    // beginning.
    ASSERT_GE(seen.size(), activation.size());
    // Keeps only the last six entries. The build events come before them and have their own test,
    // so this one need not repeat them.
    seen.erase(seen.begin(), seen.end() - static_cast<long>(activation.size()));
    EXPECT_EQ(seen, activation);

    MainMenu* menu = layer();
    ASSERT_NE(menu, nullptr);
    Node* sound = node("soundButton");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->worldBoundingBox().center(), (Vec2{50, 70}));
    EXPECT_EQ(node("soundMenu")->parent(), menu);

    struct Expected {
        const char* file;
        Vec2 at;
        bool running;
    };
    // The hearts and the shine are put in place stopped, and only the stars emit from the start.
    const Expected effects[] = {{kHearts, {320, 480}, false},
                                {"particles/shineStar.plist", {290, 220}, false},
                                {"particles/stars.plist", {320, 480}, true}};
    // Gives a running system time to emit, so that the particle count below tells a running system
    // from a stopped one.
    frames(10);
    for (const Expected& e : effects) {
        SCOPED_TRACE(e.file);
        ParticleSystem* ps = effect(menu, e.file);
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->isValid());
        EXPECT_EQ(ps->position(), e.at);
        EXPECT_EQ(ps->localZOrder(), 6);
        EXPECT_EQ(ps->isActive(), e.running);
        EXPECT_EQ(ps->particleCount() > 0, e.running);
    }
    EXPECT_TRUE(eventsFrom(from, "particle").empty());  // nothing restarted them

    Node* root = menu->layoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), menu);
    EXPECT_EQ(root->localZOrder(), 0);
    EXPECT_EQ(root->position(), (Vec2{0, 0}));
    for (const char* name : {"playBtn", "moreApps", "title", "rateUs"}) {
        EXPECT_NE(root->childByName(name), nullptr) << name;
    }
    exitMenu* dialog = menu->exitDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), menu);
    // At 30 the dialog lies above the effects at 6 and the layout at 0.
    EXPECT_EQ(dialog->localZOrder(), 30);
    EXPECT_EQ(dialog->globalZOrder(), 10);
}

TEST_F(MainMenuTest, IntroStartsHalfASecondAfterTheEntryTransition) {
    const double entered = enterByFade(MainMenu::createScene());
    ASSERT_EQ(events("enter").back()["scene"], "MainMenu");
    runUntil(entered + 2.0);

    const auto ready = events("ready");
    ASSERT_EQ(ready.back()["scene"], "MainMenu");
    EXPECT_TRUE(at(ready.back(), entered + 0.5));
    // With activation at T, the fade ends and "ready" comes at T + 0.5, and the intro follows at T
    // + 1.0. The half second is counted from "ready", not from "enter".
    const double introAt = entered + 1.0;

    std::vector<std::string> intro;
    // Goes through the whole trace, so an animation or effect played too early, even during the
    // fade, fails the time check too.
    for (const auto& e : allEvents()) {
        if (e["ev"] != "anim" && e["ev"] != "effect") continue;
        EXPECT_TRUE(at(e, introAt)) << e.dump();
        // Marks the looping ones, so the list below also states that the characters' entrance and
        // the welcome sound play once.
        intro.push_back(brief(e) + (e.contains("loop") && e["loop"] == true ? " looping" : ""));
    }
    EXPECT_EQ(intro, (std::vector<std::string>{
                         "anim mainScene.csb charactersInAnim", "anim title.csb titleAnim looping",
                         "anim moreApps.csb moreAppsAnim looping",
                         "anim playBtn.csb playBtnAnim looping", "effect sounds/welcome.mp3"}));
}

// The launch resets "dDone" after building the first title screen, so in one run the title screen
// asks for the more-apps feed on its first two builds and never again; the feed client shows
// nothing of a call, so the store write is what tells.
TEST_F(MainMenuTest, AsksForTheFeedWhileDDoneIsFalse) {
    // The scene is dropped at once without ever running, which shows that the request belongs to
    // building and not to becoming active.
    auto build = [&] {
        const std::size_t from = mark();
        EXPECT_NE(MainMenu::createScene(), nullptr);
        std::vector<std::string> written;
        for (const auto& e : eventsFrom(from, "store")) written.push_back(brief(e));
        return written;
    };
    const std::vector<std::string> asks = {"store dDone=true"};
    EXPECT_EQ(build(), asks);  // never written: reads as false
    // Written before build() takes its mark, so this store event is not counted as one of the
    // menu's.
    engine::store().setBool(keys::dDone, false);
    EXPECT_EQ(build(), asks);
    EXPECT_EQ(build(), std::vector<std::string>{});
    EXPECT_TRUE(engine::store().getBool(keys::dDone, false));
}

// ---- touches ----

// Lifting and cancelling both stop the hearts.
TEST_F(MainMenuTest, HeartsFollowTheFingerFromAnyTapUntilItLifts) {
    for (const TouchPhase end : {TouchPhase::ended, TouchPhase::cancelled}) {
        SCOPED_TRACE(end == TouchPhase::ended ? "ended" : "cancelled");
        MainMenu* menu = runMenu();
        ASSERT_NE(menu, nullptr);
        ParticleSystem* hearts = menu->touchEffect();
        ASSERT_NE(hearts, nullptr);
        addProbe();
        const Vec2 p = centreOf("title");  // no button there
        // Kept because the restart event records the position at the moment of the restart, before
        // the hearts move to the finger.
        const Vec2 before = hearts->position();

        std::size_t from = mark();
        down(p);
        EXPECT_EQ(reactionsFrom(from),
                  (std::vector<std::string>{kTap, "particle particles/playHeart.plist"}));
        // Restarted where it was, then moved under the finger before it emits anything.
        const auto restart = eventsFrom(from, "particle");
        ASSERT_EQ(restart.size(), 1u);
        EXPECT_EQ(restart[0]["file"], kHearts);
        EXPECT_EQ(restart[0]["x"], before.x);
        EXPECT_EQ(restart[0]["y"], before.y);
        EXPECT_EQ(hearts->position(), p);
        EXPECT_TRUE(hearts->isActive());
        EXPECT_EQ(probeBegan, 0);  // claimed and swallowed

        // Far from the first point, to show that the hearts follow the finger itself and not the
        // node it first touched.
        const Vec2 q = p - Vec2{200, 150};
        touch(TouchPhase::moved, q);
        EXPECT_EQ(hearts->position(), q);
        EXPECT_TRUE(hearts->isActive());

        from = mark();
        touch(end, q);
        EXPECT_FALSE(hearts->isActive());
        // The end of a touch only stops the hearts: no second tap sound, and no button acts on
        // release.
        EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{});
        EXPECT_EQ(runningName(), "MainMenu");
        relaunch();
        engine::trace().clear();
        probeBegan = 0;
    }
}

TEST_F(MainMenuTest, PlayButtonLeavesForTheGirlsAndNothingReachesTheMenuDuringTheFade) {
    MainMenu* menu = runMenu();
    ASSERT_NE(menu, nullptr);
    ListenerId probe = addProbe();
    const Vec2 play = centreOf("playBtn");
    const std::size_t from = mark();
    // The finger only goes down and never lifts here, so the button must act on the start of the
    // touch.
    down(play);

    // The next scene is built between the second tap sound and the switch request.
    const auto seen = reactionsFrom(from);
    // Five fixed entries at the head and the scene request at the tail. What the next scene logs
    // while it is built lies between them and is left open.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], kTap);
    EXPECT_EQ(seen[1], "particle particles/playHeart.plist");
    EXPECT_EQ(seen[2], "stop_effects");
    EXPECT_EQ(seen[3], "store touchState=false");
    EXPECT_EQ(seen[4], kTap);  // from the beginning again
    EXPECT_EQ(seen.back(), "scene GamePlayScenceSelection 0.5");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "scene GamePlayScenceSelection 0.5"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kTap), 2);
    EXPECT_TRUE(eventsFrom(from, "url").empty());
    EXPECT_FALSE(registered(probe));  // every listener went
    // Read with the opposite value as default, so false can only come from the stored key.
    EXPECT_FALSE(engine::store().getBool(keys::touchState, true));

    // Fingers keep tapping the play button through the fade: none of it arrives anywhere.
    const std::size_t fade = mark();
    while (events("ready").back()["scene"] != "GamePlayScenceSelection") {
        // Keeps the loop from running forever if the next scene never gets ready. The request
        // falls near 1.0 and the fade takes half a second, so 3.0 leaves ample room.
        ASSERT_LT(engine::director().time(), 3.0);
        tap(play);
    }
    EXPECT_TRUE(eventsFrom(fade, "touch").empty());
    EXPECT_TRUE(eventsFrom(fade, "particle").empty());
    // The request was made before this mark, so a count of zero means that the further taps asked
    // for no second switch.
    EXPECT_EQ(eventsFrom(fade, "scene").size(), 0u);
    EXPECT_EQ(runningName(), "GamePlayScenceSelection");
    EXPECT_EQ(probeBegan, 0);
}

TEST_F(MainMenuTest, RateAndMoreAppsOpenTheirStorePagesRateFirst) {
    const std::string rate = std::string("url ") + MINIMART_STORE_PAGE;
    const std::string more = std::string("url ") + MINIMART_PROMOTED_APP_PAGE;
    struct Case {
        const char* name;
        bool overlap;  // more apps moved onto the rate button
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"rate", false, {"stop_effects", kTap, rate}},
        {"more apps", false, {"stop_effects", "effect sounds/updated/selection.mp3", more}},
        {"both",
         true,
         {"stop_effects", kTap, rate, "stop_effects", "effect sounds/updated/selection.mp3", more}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direct links, as without the grown-ups' check (parental_gate_test.cpp has it).
        engine::store().setBool(keys::parentalGate, false);
        MainMenu* menu = runMenu();
        ASSERT_NE(menu, nullptr);
        Vec2 p = centreOf(c.after.back() == rate ? "rateUs" : "moreApps");
        if (c.overlap) {
            // Centre over centre, whatever the layout: the two share a parent.
            Node* moreApps = node("moreApps");
            ASSERT_NE(moreApps, nullptr);
            Node* parent = moreApps->parent();
            p = centreOf("rateUs");
            const Vec2 shift = parent->toNodeSpace(p) - parent->toNodeSpace(centreOf("moreApps"));
            moreApps->setPosition(moreApps->position() + shift);
            ASSERT_TRUE(moreApps->worldBoundingBox().contains(p));
        }
        const std::size_t from = mark();
        tap(p);
        std::vector<std::string> expected = {kTap, "particle particles/playHeart.plist"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(reactionsFrom(from), expected);
        EXPECT_EQ(runningName(), "MainMenu");
        EXPECT_FALSE(engine::director().inTransition());
        relaunch();
        engine::trace().clear();
    }
}

TEST_F(MainMenuTest, WhileAnAdShowsATapOnlyPlaysTheTapSound) {
    MainMenu* menu = runMenu();
    ASSERT_NE(menu, nullptr);
    addProbe();
    // Set once the menu is already running, so the flag has to be read at the touch and not when
    // the scene is built.
    engine::store().setBool(keys::isAdShowing, true);
    for (const char* target : {"title", "playBtn", "rateUs", "moreApps"}) {
        SCOPED_TRACE(target);
        // The probe keeps counting across the four targets, so each pass compares with its own
        // starting count.
        const int offered = probeBegan;
        const std::size_t from = mark();
        tap(centreOf(target));
        EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{kTap});
        EXPECT_EQ(probeBegan, offered + 1);  // not claimed: it went on down the order
        EXPECT_FALSE(menu->touchEffect()->isActive());
    }
    // Waits longer than the half-second fade, so a scene switch asked for by one of the taps would
    // show by now.
    frames(30);
    EXPECT_EQ(runningName(), "MainMenu");
    EXPECT_TRUE(events("url").empty());
    // The one scene event is the start of the menu itself.
    EXPECT_EQ(events("scene").size(), 1u);
}

}  // namespace
