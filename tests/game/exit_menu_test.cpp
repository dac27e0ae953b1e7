#include "promotion/exit_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/content/timeline.h"
#include "engine/graph/menu.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

// The dialog as the player meets it: on the title screen, after the intro.
class ExitMenuTest : public gamefix::SceneTest {
protected:
    exitMenu* runMenu() {
        runFirst(MainMenu::createScene());
        runUntil(1.0);
        auto* menu = running() ? dynamic_cast<MainMenu*>(running()->children()[0].get()) : nullptr;
        return menu ? menu->exitDialog() : nullptr;
    }
    // Opens the dialog with Back and lets "exitIn" finish.
    void open() {
        back();
        frames(20);
    }
    static bool lockOn() { return engine::store().getBool(keys::touchState, true); }
    static std::vector<std::string> reactionsFrom(std::size_t from) {
        return briefsFrom(from, {"log", "touch", "key", "frame", "effect", "particle"});
    }
    // The store events of `key` from index `from` of the trace on.
    static std::vector<nlohmann::json> storesFrom(std::size_t from, const std::string& key) {
        std::vector<nlohmann::json> out;
        for (const auto& e : eventsFrom(from, "store")) {
            if (e["key"] == key) out.push_back(e);
        }
        return out;
    }
};

TEST_F(ExitMenuTest, BackOpensTheDialogAndSwitchesTheLockOff) {
    exitMenu* dialog = runMenu();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(lockOn());
    ASSERT_FALSE(dialog->overlay()->isVisible());
    const std::size_t from = mark();
    back();
    EXPECT_EQ(reactionsFrom(from),
              (std::vector<std::string>{"store touchState=false", "anim exitMenu.csb exitIn",
                                        "visible black=true", "store exitVisible=true"}));
    EXPECT_TRUE(dialog->overlay()->isVisible());
    EXPECT_FALSE(lockOn());
    EXPECT_TRUE(engine::store().getBool(keys::exitVisible, false));
    // Once in, both buttons are on the screen.
    frames(20);
    for (const char* button : {"yes", "no"}) {
        const Vec2 c = centreOf(button);
        EXPECT_TRUE((Rect{{0, 0}, {960, 640}}.contains(c))) << button;
    }
}

// However soon Back closes the dialog again, the lock stays off until 1.5 s after the close and
// "exitVisible" goes false 0.1 s after it.
TEST_F(ExitMenuTest, BackAgainClosesAndTheLockComesBackOnOneAndAHalfSecondsLater) {
    for (const int openFrames : {1, 3, 30, 60}) {
        SCOPED_TRACE("open for " + std::to_string(openFrames) + " frames");
        exitMenu* dialog = runMenu();
        ASSERT_NE(dialog, nullptr);
        back();
        frames(openFrames - 1);
        const std::size_t from = mark();
        back();
        const double closed = engine::director().time();
        EXPECT_EQ(reactionsFrom(from),
                  (std::vector<std::string>{"anim exitMenu.csb exitOut", "visible black=false"}));
        EXPECT_FALSE(dialog->overlay()->isVisible());
        double lockBackAt = -1;
        while (engine::director().time() < closed + 2.0 - 1e-6) {
            frames(1);
            if (lockBackAt < 0 && lockOn()) lockBackAt = engine::director().time();
        }
        EXPECT_NEAR(lockBackAt - closed, 1.5, 1e-3);
        const auto lock = storesFrom(from, keys::touchState);
        ASSERT_EQ(lock.size(), 1u);
        EXPECT_EQ(lock[0]["value"], true);
        EXPECT_TRUE(at(lock[0], closed + 1.5));
        const auto visible = storesFrom(from, keys::exitVisible);
        ASSERT_EQ(visible.size(), 1u);
        EXPECT_EQ(visible[0]["value"], false);
        EXPECT_TRUE(at(visible[0], closed + 0.1));
        relaunch();
        engine::trace().clear();
    }
}

TEST_F(ExitMenuTest, NoClosesTheOpenDialogAndTheTapStillReachesTheMenu) {
    exitMenu* dialog = runMenu();
    ASSERT_NE(dialog, nullptr);
    open();
    const std::size_t from = mark();
    down(centreOf("no"));
    const double closed = engine::director().time();
    EXPECT_EQ(reactionsFrom(from),
              (std::vector<std::string>{"anim exitMenu.csb exitOut", "visible black=false"}));
    EXPECT_EQ(eventsFrom(from, "effect").size(), 1u);  // the title screen's tap sound
    EXPECT_FALSE(dialog->overlay()->isVisible());
    runUntil(closed + 2.0);
    const auto visible = storesFrom(from, keys::exitVisible);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]["value"], false);
    EXPECT_TRUE(at(visible[0], closed + 0.1));
    const auto lock = storesFrom(from, keys::touchState);
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_TRUE(at(lock[0], closed + 1.5));
    EXPECT_FALSE(engine::director().ended());
    EXPECT_EQ(runningName(), "MainMenu");
}

// "yes" ends the run at once: the title screen below (which would start its switch) and every
// other listener never see that touch, and nothing else of the game runs in that frame.
TEST_F(ExitMenuTest, YesEndsTheGameBeforeAnyOtherHandlerSeesTheTouch) {
    ASSERT_NE(runMenu(), nullptr);
    open();
    const ListenerId probe = addProbe();
    const std::size_t from = mark();
    down(centreOf("yes"));
    EXPECT_TRUE(engine::director().ended());
    EXPECT_EQ(engine::director().endReason(), "dialog");
    EXPECT_EQ(briefsFrom(from, {"log", "touch"}),
              std::vector<std::string>{"store exitVisible=false"});
    EXPECT_EQ(probeBegan, 0);
    EXPECT_TRUE(registered(probe));  // nobody took the leaving steps
    EXPECT_FALSE(engine::store().getBool(keys::exitVisible, true));
}

// The buttons are tested without looking at whether the dialog is open: the closed pose alone must
// keep them out of reach. Tapping where they stand when open does nothing, before the first opening
// and after a close.
TEST_F(ExitMenuTest, WhereTheButtonsStandWhenOpenNothingHappensWhileClosed) {
    ASSERT_NE(runMenu(), nullptr);
    open();
    const Vec2 yes = centreOf("yes");
    const Vec2 no = centreOf("no");
    back();
    frames(60);  // "exitOut" over, the lock back on
    const std::size_t afterClose = mark();
    tap(yes);
    tap(no);
    EXPECT_FALSE(engine::director().ended());
    EXPECT_EQ(reactionsFrom(afterClose), std::vector<std::string>{});

    relaunch();
    ASSERT_NE(runMenu(), nullptr);
    const std::size_t fresh = mark();
    tap(yes);
    tap(no);
    EXPECT_FALSE(engine::director().ended());
    EXPECT_EQ(reactionsFrom(fresh), std::vector<std::string>{});
}

// The same for every point of the screen, a grid 8 units apart. The dialog's own handler is called
// straight, so that the title screen's buttons below do not switch scene in the middle.
TEST_F(ExitMenuTest, NoPointOfTheScreenReachesTheButtonsWhileClosed) {
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "closed again" : "never opened");
        relaunch();
        exitMenu* dialog = runMenu();
        ASSERT_NE(dialog, nullptr);
        if (openedBefore) {
            open();
            back();
            frames(60);
        }
        // A hit on "no" starts "exitOut", whose first frame is the open pose: put the closed pose
        // back after every hit, so that each point is tried against it alone.
        Timeline* timeline = dialog->timeline();
        ASSERT_NE(timeline, nullptr);
        const int closedPose = timeline->currentFrame();
        std::vector<Vec2> yesHits, noHits;
        for (float y = 0; y <= 640; y += 8) {
            for (float x = 0; x <= 960; x += 8) {
                const std::size_t from = mark();
                dialog->onTouchBegan(Touch{.id = 0,
                                           .location = {x, y},
                                           .previousLocation = {x, y},
                                           .startLocation = {x, y}});
                if (!storesFrom(from, keys::exitVisible).empty()) yesHits.push_back({x, y});
                if (!eventsFrom(from, "anim").empty()) noHits.push_back({x, y});
                if (mark() != from) timeline->gotoFrameAndPause(closedPose);
            }
        }
        auto describe = [](const std::vector<Vec2>& hits) {
            if (hits.empty()) return std::string("none");
            float x0 = hits[0].x, x1 = x0, y0 = hits[0].y, y1 = y0;
            for (const Vec2& h : hits) {
                x0 = std::min(x0, h.x), x1 = std::max(x1, h.x);
                y0 = std::min(y0, h.y), y1 = std::max(y1, h.y);
            }
            return std::to_string(hits.size()) + " points in x " + std::to_string(x0) + ".." +
                   std::to_string(x1) + ", y " + std::to_string(y0) + ".." + std::to_string(y1);
        };
        EXPECT_TRUE(yesHits.empty()) << "\"yes\" hit at " << describe(yesHits);
        EXPECT_TRUE(noHits.empty()) << "\"no\" hit at " << describe(noHits);
    }
}

TEST_F(ExitMenuTest, WithTheDownloadedExitPictureTheBackKeyDoesNothing) {
    engine::store().setBool("downloadExitImageComplete", true);
    const std::size_t from = mark();
    exitMenu* dialog = runMenu();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->overlay(), nullptr);
    EXPECT_EQ(dialog->layoutRoot(), nullptr);
    back();
    back();
    frames(60);
    EXPECT_TRUE(storesFrom(from, keys::touchState).empty());
    EXPECT_TRUE(storesFrom(from, keys::exitVisible).empty());
    EXPECT_EQ(eventsFrom(from, "anim").size(), 4u);  // only the title screen's intro
}

// While the dialog is open the sound button only plays its press animation; closed (lock on), the
// same press switches the sound off.
TEST_F(ExitMenuTest, SoundButtonOnlyAnimatesWhileTheDialogIsOpen) {
    for (const bool dialogOpen : {true, false}) {
        SCOPED_TRACE(dialogOpen ? "open" : "closed");
        ASSERT_NE(runMenu(), nullptr);
        if (dialogOpen) open();
        auto* button = dynamic_cast<MenuButton*>(node("soundButton"));
        ASSERT_NE(button, nullptr);
        const std::size_t from = mark();
        tap(button->worldBoundingBox().center());
        EXPECT_GT(button->runningActionCount(), 0u);  // the press animation
        EXPECT_EQ(storesFrom(from, keys::soundState).size(), dialogOpen ? 0u : 1u);
        EXPECT_EQ(engine::store().getBool(keys::soundState, true), dialogOpen);
        auto* picture = dynamic_cast<Sprite*>(button->normalImage());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->imageName(), dialogOpen ? "soundOn.png" : "soundOff.png");
        relaunch();
        engine::store().setBool(keys::soundState, true);
        engine::trace().clear();
    }
}

}  // namespace
