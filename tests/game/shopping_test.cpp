// What the three shops share, one table row per shop: the intro, picking an item up, letting it go
// outside the cart, an item that stays with the finger that took it, and leaving by home or next at
// any moment. The drop chains of every item are in shopping_chain_test.cpp.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/trace.h"
#include "engine/graph/scene_registry.h"
#include "engine/system/engine.h"
#include "tests/game/shopping_fixture.h"

namespace {

using namespace engine;
using namespace shoptest;

class ShoppingEveryShop : public ShoppingTest, public ::testing::WithParamInterface<const Shop*> {
protected:
    const Shop& data() const { return *GetParam(); }
    // "+0.53 what": a line of reactions() for an event at `at`, counted from `since`.
    static std::string stamped(double since, double at, const std::string& what) {
        return stamp(at - since) + what;
    }
    // The shop open, item 1's turn come, item 1 picked up at its centre; returns that centre.
    Vec2 pickUpFirst() {
        open(data());
        EXPECT_GT(waitForTurn(1), 0);
        const Vec2 c = centreOf("btn1");
        down(c);
        EXPECT_TRUE(shop()->isHeld(1));
        return c;
    }
    // Item 1 picked up and let go 60 units below its place on the shelf, clear of the cart, so
    // that it glides home; returns the moment it was let go.
    double letGoFirstShortOfTheCart() {
        pickUpFirst();
        const Vec2 away = data().items[0].start + Vec2{0, -60};
        touch(TouchPhase::moved, away);
        up(away);
        return now();
    }
};

INSTANTIATE_TEST_SUITE_P(Shopping, ShoppingEveryShop, ::testing::ValuesIn(allShops()), shopName);

// ---- the intro ----

TEST_P(ShoppingEveryShop, IntroSpeaksBringsTheGirlInAndOpensItemOneTwoSecondsLater) {
    const double ready = open(data());
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->itemCount(), data().count());
    EXPECT_TRUE(near(centreOf("home"), data().home));
    EXPECT_TRUE(near(centreOf("next"), data().next));

    // Fingers on item 1 during the intro: only the touch sound and burst, nothing is picked up.
    std::vector<double> taps;
    for (const double at : {0.5, 1.5}) {
        runUntil(ready + at);
        tap(centreOf("btn1"));
        taps.push_back(now() - kFrame);  // the down's frame
        for (int k = 1; k <= data().count(); ++k) {
            EXPECT_FALSE(scene->isHeld(k)) << k;
            EXPECT_FALSE(scene->isEnabled(k)) << k;
        }
    }
    EXPECT_FALSE(scene->hand()->isVisible());
    runUntil(ready + 2 - kFrame);
    EXPECT_FALSE(scene->isEnabled(1));
    frames(1);
    EXPECT_TRUE(scene->isEnabled(1));
    for (int k = 2; k <= data().count(); ++k) EXPECT_FALSE(scene->isEnabled(k)) << k;
    frames(5);

    const std::vector<std::string> expected = {
        "+0.00 ready " + data().scene,
        std::string("+0.00 effect ") + data().startVoice,
        stamped(ready, taps[0], std::string("particle ") + kTouchBurst),
        stamped(ready, taps[0], std::string("effect ") + kTap),
        "+1.00 anim characterIn once",
        stamped(ready, taps[1], std::string("particle ") + kTouchBurst),
        stamped(ready, taps[1], std::string("effect ") + kTap),
        "+2.00 anim btn1Blink loop",
    };
    EXPECT_EQ(reactions(readyIndex, ready), expected);
}

// ---- picking up ----

TEST_P(ShoppingEveryShop, PickingUpSpeaksPausesAtTheItemsFrameAndShowsTheHand) {
    open(data());
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(waitForTurn(1), 0);

    // Item 2's turn has not come: the touch does no more than any touch.
    const Vec2 c2 = centreOf("btn2");
    std::size_t from = mark();
    tap(c2);
    EXPECT_EQ(reactions(from), touchOnly());
    expectBurstAt(from, c2);
    EXPECT_FALSE(scene->isHeld(2));
    EXPECT_EQ(scene->item(2)->runningActionCount(), 0u);  // and the lift sends nothing home
    EXPECT_TRUE(scene->isEnabled(1));

    const Vec2 c1 = centreOf("btn1");
    from = mark();
    down(c1);
    const ShoppingItem& item = data().item(1);
    EXPECT_EQ(reactions(from),
              (std::vector<std::string>{
                  std::string("particle ") + kTouchBurst, std::string("effect ") + kTap,
                  "effect " + data().voiceLine(1), "frame " + std::to_string(item.pauseFrame),
                  "visible hand=true"}));
    expectBurstAt(from, c1);
    EXPECT_TRUE(scene->isHeld(1));
    EXPECT_TRUE(scene->isEnabled(1));
    ASSERT_NE(scene->timeline(), nullptr);
    EXPECT_FALSE(scene->timeline()->isPlaying());
    EXPECT_EQ(scene->timeline()->currentFrame(), item.pauseFrame);
    EXPECT_TRUE(near(scene->item(1)->position(), item.start));
    EXPECT_TRUE(scene->hand()->isVisible());
    expectHandNear(data().hand);
    // Held without moving: nothing else happens, however long.
    from = mark();
    frames(60);
    EXPECT_EQ(reactions(from), std::vector<std::string>{});
    EXPECT_TRUE(scene->isHeld(1));
    EXPECT_TRUE(near(scene->item(1)->position(), item.start));
}

// A touch anywhere plays the touch sound and restarts the touch burst under the finger: on the
// floor, on an item whose turn it is not, on the cart.
TEST_P(ShoppingEveryShop, EveryTouchSoundsAndBurstsAtTheFinger) {
    open(data());
    ASSERT_GT(waitForTurn(1), 0);
    const Rect item1 = shop()->item(1)->worldBoundingBox();
    const Rect cart = shop()->cartTarget()->worldBoundingBox();
    // Half way between item 1 and the cart, a little off the line.
    const Vec2 floor = (item1.center() + cart.center()) * 0.5f + Vec2{0, 7};
    for (const char* button : {"home", "next"}) {
        ASSERT_FALSE(node(button)->worldBoundingBox().contains(floor)) << button;
    }
    ASSERT_FALSE(item1.contains(floor));
    for (const Vec2 p : {centreOf(btn(data().count())), centreOf("intersectDummy"), floor}) {
        const std::size_t from = mark();
        tap(p);
        EXPECT_EQ(reactions(from), touchOnly());
        expectBurstAt(from, p);
        EXPECT_FALSE(shop()->isHeld(1));
    }
}

// ---- dropping ----

// Rectangles that only touch along an edge overlap: an item whose bottom edge meets the top of the
// cart target is taken in; one unit higher it is not.
TEST_P(ShoppingEveryShop, AnItemTouchingTheCartsEdgeIsTakenIn) {
    pickUpFirst();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    Node* item = scene->item(1);
    const Rect cart = scene->cartTarget()->boundingBox();
    const float below = item->position().y - item->boundingBox().minY();
    const Vec2 touching{cart.midX(), cart.maxY() + below};

    touch(TouchPhase::moved, touching + Vec2{0, 1});
    EXPECT_TRUE(scene->isHeld(1));
    EXPECT_FLOAT_EQ(item->boundingBox().minY(), cart.maxY() + 1);
    const std::size_t from = mark();
    touch(TouchPhase::moved, touching);
    EXPECT_FALSE(scene->isHeld(1));
    EXPECT_FALSE(scene->isEnabled(1));
    EXPECT_EQ(reactions(from),
              (std::vector<std::string>{"visible hand=false", "anim btn1Move once"}));
}

// ---- let go outside the cart ----

// Lifting and cancelling do the same: a glide home over 0.5 s, the blink 0.2 s after arriving,
// the item still enabled and the hint hand still showing.
TEST_P(ShoppingEveryShop, LetGoOutsideTheCartGlidesHomeAndBlinksAgain) {
    for (const TouchPhase end : {TouchPhase::ended, TouchPhase::cancelled}) {
        SCOPED_TRACE(end == TouchPhase::ended ? "ended" : "cancelled");
        pickUpFirst();
        ShoppingScene* scene = shop();
        ASSERT_NE(scene, nullptr);
        const Vec2 start = data().items[0].start;
        const Vec2 away = start + Vec2{0, -60};
        ASSERT_FALSE(shifted(scene->item(1)->boundingBox(), scene->item(1)->position(), away)
                         .intersects(scene->cartTarget()->boundingBox()));
        touch(TouchPhase::moved, away);
        EXPECT_TRUE(near(scene->item(1)->position(), away));

        const std::size_t from = mark();
        touch(end, away);
        const double released = now();
        EXPECT_FALSE(scene->isHeld(1));
        EXPECT_TRUE(scene->isEnabled(1));
        EXPECT_TRUE(near(scene->item(1)->position(), away));  // the glide starts from here
        runUntil(released + 0.25);
        const Vec2 halfway = scene->item(1)->position();
        EXPECT_LT(halfway.y, start.y - 1);
        EXPECT_GT(halfway.y, away.y + 1);
        runUntil(released + 0.5);
        EXPECT_TRUE(near(scene->item(1)->position(), start));
        runUntil(released + 1.5);
        EXPECT_EQ(reactions(from, released), std::vector<std::string>{"+0.70 anim btn1Blink loop"});
        EXPECT_TRUE(scene->isEnabled(1));
        EXPECT_TRUE(scene->hand()->isVisible());

        // And it can be picked up and dropped as before.
        down(centreOf("btn1"));
        EXPECT_TRUE(scene->isHeld(1));
        touch(TouchPhase::moved, centreOf("intersectDummy"));
        EXPECT_FALSE(scene->isEnabled(1));
        relaunch();
        engine::trace().clear();
    }
}

// Taken again while it glides home, the item is the finger's, during the rest of the glide and
// once the glide's end has restarted its blink; and it still drops on the cart.
TEST_P(ShoppingEveryShop, AnItemTakenAgainWhileGlidingHomeFollowsTheFinger) {
    const double released = letGoFirstShortOfTheCart();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    const Vec2 start = data().items[0].start;

    runUntil(released + 0.25);
    const Vec2 gliding = centreOf("btn1");
    ASSERT_FALSE(near(gliding, start));
    std::size_t from = mark();
    down(gliding);
    EXPECT_TRUE(scene->isHeld(1));
    EXPECT_EQ(reactions(from), (std::vector<std::string>{
                                   std::string("particle ") + kTouchBurst,
                                   std::string("effect ") + kTap, "effect " + data().voiceLine(1),
                                   "frame " + std::to_string(data().item(1).pauseFrame)}));
    // The finger wanders off the shelf, clear of the cart, one step a frame, past the glide's end
    // (0.5 s) and the blink's restart (0.2 s after it): the item stays under it every frame.
    from = mark();
    Vec2 finger = gliding;
    const Vec2 stepBy{start.x < 480 ? 2.0f : -2.0f, -1.5f};
    while (now() < released + 1.2) {
        finger = finger + stepBy;
        touch(TouchPhase::moved, finger);
        ASSERT_TRUE(scene->isHeld(1)) << "dropped at " << finger.x << "," << finger.y;
        ASSERT_TRUE(near(scene->item(1)->position(), finger))
            << "at +" << now() - released << " the item is at " << scene->item(1)->position().x
            << "," << scene->item(1)->position().y;
    }
    // The glide kept its time and still restarted the blink.
    EXPECT_EQ(reactions(from, released), std::vector<std::string>{"+0.70 anim btn1Blink loop"});
    touch(TouchPhase::moved, centreOf("intersectDummy"));
    EXPECT_FALSE(scene->isHeld(1));
    EXPECT_FALSE(scene->isEnabled(1));
}

// Taken again while gliding home and dropped before the glide ends: from the drop on the item
// falls into the cart exactly as one that never glided (the rest of the glide no longer pulls it
// toward the shelf), the glide's end restarts no blink, and item 2's turn comes on time.
TEST_P(ShoppingEveryShop, AnItemDroppedWhileGlidingHomeStaysInTheCart) {
    // Where item 1 is at each of the frames from its drop on, for 0.5 s.
    auto fall = [this] {
        std::vector<Vec2> at;
        for (int i = 0; i < 15; ++i) {
            at.push_back(shop()->item(1)->position());
            frames(1);
        }
        return at;
    };
    pickUpFirst();
    touch(TouchPhase::moved, centreOf("intersectDummy"));
    ASSERT_FALSE(shop()->isEnabled(1));
    const std::vector<Vec2> plainFall = fall();
    relaunch();

    const double released = letGoFirstShortOfTheCart();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    const Vec2 start = data().items[0].start;
    runUntil(released + 0.2);
    down(centreOf("btn1"));
    ASSERT_TRUE(scene->isHeld(1));
    const std::size_t from = mark();
    touch(TouchPhase::moved, centreOf("intersectDummy"));
    const double dropped = now();
    ASSERT_FALSE(scene->isEnabled(1));
    const std::vector<Vec2> fallAfterGlide = fall();
    for (std::size_t i = 0; i < plainFall.size(); ++i) {
        EXPECT_TRUE(near(fallAfterGlide[i], plainFall[i]))
            << "frame " << i << " after the drop: at " << fallAfterGlide[i].x << ","
            << fallAfterGlide[i].y << ", not " << plainFall[i].x << "," << plainFall[i].y;
    }
    up(centreOf("intersectDummy"));

    const double nextTurn = dropped + 1 + data().item(1).secondPause;
    runUntil(nextTurn + 0.5);
    const std::vector<std::string> seen = reactions(from, dropped);
    for (const std::string& line : seen) {
        EXPECT_EQ(line.find("btn1Blink"), std::string::npos) << line;
    }
    EXPECT_NE(
        std::find(seen.begin(), seen.end(), stamp(nextTurn - dropped) + "anim btn2Blink loop"),
        seen.end())
        << ::testing::PrintToString(seen);
    EXPECT_TRUE(scene->isEnabled(2));
    EXPECT_FALSE(scene->isEnabled(1));
    // Where the move animation left it, not back on the shelf.
    EXPECT_FALSE(near(scene->item(1)->position(), start));
}

// ---- two fingers ----

// An item belongs to the finger that took it. A second finger (a tap beside it, a palm resting
// on the screen, even a touch on the item itself) gets the touch burst and the click and nothing
// else: its moves do not carry the item and its lift does not let it go. Returns where the first
// finger holds the item, short of the cart.
class ShoppingTwoFingers : public ShoppingEveryShop {
protected:
    Vec2 carryWhileASecondFingerComesAndGoes() {
        pickUpFirst();
        ShoppingScene* scene = shop();
        const Vec2 start = data().items[0].start;
        const Vec2 p0 = start + Vec2{0, -60}, p1 = start + Vec2{-10, -40};
        for (const Vec2 p : {p0, p1}) {
            EXPECT_FALSE(shifted(scene->item(1)->boundingBox(), scene->item(1)->position(), p)
                             .intersects(scene->cartTarget()->boundingBox()));
        }
        touch(TouchPhase::moved, p0, 0);
        EXPECT_TRUE(near(scene->item(1)->position(), p0));

        const std::size_t from = mark();
        touch(TouchPhase::began, p0, 1);                // on the item the first finger holds
        touch(TouchPhase::began, centreOf("btn1"), 2);  // on the shelf where it came from
        std::vector<std::string> feedback = touchOnly();
        for (const std::string& line : touchOnly()) feedback.push_back(line);
        EXPECT_EQ(reactions(from), feedback);
        touch(TouchPhase::moved, p1, 1);
        touch(TouchPhase::moved, centreOf("intersectDummy"), 2);
        EXPECT_TRUE(near(scene->item(1)->position(), p0));
        touch(TouchPhase::ended, p1, 1);
        touch(TouchPhase::cancelled, centreOf("intersectDummy"), 2);
        EXPECT_TRUE(scene->isHeld(1));
        EXPECT_EQ(scene->item(1)->runningActionCount(), 0u);  // nothing sent it home
        EXPECT_EQ(reactions(from).size(), feedback.size());
        return p0;
    }
};

INSTANTIATE_TEST_SUITE_P(Shopping, ShoppingTwoFingers, ::testing::ValuesIn(allShops()), shopName);

// The first finger goes on and drops the item on the cart.
TEST_P(ShoppingTwoFingers, TheFingerThatTookTheItemCarriesItOnToTheCart) {
    carryWhileASecondFingerComesAndGoes();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    touch(TouchPhase::moved, centreOf("intersectDummy"), 0);
    EXPECT_FALSE(scene->isHeld(1));
    EXPECT_FALSE(scene->isEnabled(1));
    EXPECT_EQ(scene->timeline()->currentAnimation()->name, "btn1Move");
}

// Lifted short of the cart, the first finger alone sends the item home, and a finger still down
// does not catch it on its way.
TEST_P(ShoppingTwoFingers, TheFingerThatTookTheItemAloneLetsItGo) {
    const Vec2 p0 = carryWhileASecondFingerComesAndGoes();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    const Vec2 start = data().items[0].start;
    const Vec2 p1 = start + Vec2{-10, -40};
    touch(TouchPhase::began, p1, 1);
    const std::size_t from = mark();
    touch(TouchPhase::ended, p0, 0);
    const double released = now();
    EXPECT_FALSE(scene->isHeld(1));
    EXPECT_TRUE(scene->isEnabled(1));
    frames(3);
    const Vec2 gliding = scene->item(1)->position();
    touch(TouchPhase::moved, p1 + Vec2{5, 5}, 1);
    EXPECT_FALSE(near(scene->item(1)->position(), p1 + Vec2{5, 5}));
    EXPECT_FALSE(near(scene->item(1)->position(), gliding));  // still gliding
    touch(TouchPhase::ended, p1 + Vec2{5, 5}, 1);
    runUntil(released + 2);
    EXPECT_TRUE(near(scene->item(1)->position(), start));
    EXPECT_EQ(reactions(from, released), std::vector<std::string>{"+0.70 anim btn1Blink loop"});
}

// ---- leaving ----

// Home and next work in the intro and inside a drop chain: every listener goes, the effects stop,
// and no step of the intro or the chain runs afterwards. The boards and the activities after this
// one are not all part of the game yet: a button whose target is not registered takes no leaving
// step at all, and the shop goes on as if it had not been pressed.
TEST_P(ShoppingEveryShop, HomeAndNextLeaveAtAnyMomentAndPendingStepsNeverRun) {
    struct Case {
        const char* button;
        bool inChain;  // else in the intro
    };
    for (const Case c :
         {Case{"home", false}, Case{"next", false}, Case{"home", true}, Case{"next", true}}) {
        SCOPED_TRACE(std::string(c.button) +
                     (c.inChain ? " inside a drop chain" : " in the intro"));
        const double ready = open(data());
        ShoppingScene* scene = shop();
        ASSERT_NE(scene, nullptr);
        if (c.inChain) {
            ASSERT_GT(waitForTurn(1), 0);
            const double dropped = dropAtOnce(1);
            runUntil(dropped + 0.5);  // the drop sound, the burst and item 2's turn to come
        } else {
            runUntil(ready + 0.5);  // "characterIn" and item 1's turn to come
        }
        const std::string target = c.button == std::string("home") ? kBoards : data().nextTarget;
        const bool switches = engine::sceneRegistry().has(target);
        const ListenerId probe = addProbe();
        const Vec2 p = centreOf(c.button);

        const std::size_t from = mark();
        down(p);
        std::vector<std::string> expected = touchOnly();
        if (switches) {
            expected.push_back("stop_effects");
            expected.push_back("scene " + target + " 0.5");
        }
        // Building the next shop sets the music volume and poses its layouts at frame 0.
        std::vector<std::string> seen = reactions(from);
        std::erase_if(seen, [](const std::string& line) {
            return line == "music_volume" || line.starts_with("frame ");
        });
        EXPECT_EQ(seen, expected);
        expectBurstAt(from, p);
        up(p);

        if (!switches) {
            // The pending steps go on, and the next item answers a finger.
            EXPECT_TRUE(registered(probe));
            const int turn = c.inChain ? 2 : 1;
            ASSERT_GT(waitForTurn(turn), 0);
            down(centreOf(btn(turn)));
            EXPECT_TRUE(scene->isHeld(turn));
            EXPECT_EQ(runningName(), data().scene);
            relaunch();
            engine::trace().clear();
            probeBegan = 0;
            continue;
        }
        EXPECT_FALSE(registered(probe));
        EXPECT_EQ(probeBegan, 0);

        // Nothing of this shop happens any more: no animation of its layout, no sound, no burst,
        // no item's turn; fingers reach nothing. (The next scene may have effects of its own.)
        std::set<std::string> shopBursts;
        for (const auto& e : eventsFrom(0, "particle")) shopBursts.insert(e["file"]);
        const std::size_t after = mark();
        for (int i = 0; i < 5; ++i) frames(30);
        for (const auto& e : eventsFrom(after)) {
            const std::string ev = e["ev"];
            // The next shop comes in with its own voice line and animations, no burst yet.
            if (ev == "anim" || ev == "frame") {
                EXPECT_NE(e["timeline"], data().layout) << e.dump();
            }
            if (ev == "effect") {
                EXPECT_FALSE(e["path"].get<std::string>().starts_with("sounds/accessory-sound/"))
                    << e.dump();
            }
            if (ev == "particle") {
                EXPECT_FALSE(shopBursts.contains(e["file"])) << e.dump();
            }
        }
        EXPECT_EQ(runningName(), target);
        relaunch();
        engine::trace().clear();
        probeBegan = 0;
    }
}

// A glide home runs on the item, not on the scene: leaving does not stop it. It ends (0.5 s) inside
// the fade to the boards; the blink that would follow it 0.2 s later goes with the shop.
TEST_P(ShoppingEveryShop, AGlideUnderWayGoesOnAfterHome) {
    pickUpFirst();
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    const Vec2 start = data().items[0].start;
    touch(TouchPhase::moved, start + Vec2{0, -60});
    up(start + Vec2{0, -60});
    const double released = now();
    const std::size_t from = mark();
    const bool switches = engine::sceneRegistry().has(kBoards);
    tap(centreOf("home"));
    runUntil(released + 0.5 + kFrame);  // the glide is over, the fade is not
    EXPECT_TRUE(near(scene->item(1)->position(), start));
    std::vector<std::string> expected = {"+0.03 particle " + std::string(kTouchBurst),
                                         "+0.03 effect " + std::string(kTap)};
    if (switches) {
        expected.push_back("+0.03 stop_effects");
        const auto seen = reactions(from, released);
        ASSERT_GE(seen.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3), expected);
        return;
    }
    // With nowhere to go the shop stays, and the item blinks again once back on its shelf.
    runUntil(released + 1);
    expected.push_back("+0.70 anim btn1Blink loop");
    EXPECT_EQ(reactions(from, released), expected);
}

// ---- grocery's next button ----

class GroceryShoppingTest : public ShoppingTest {};

TEST_F(GroceryShoppingTest, NextOpensFruitAndVegetablesThroughAHalfSecondFade) {
    open(grocery());
    ASSERT_GT(waitForTurn(1), 0);
    const double dropped = dropAtOnce(1);
    runUntil(dropped + 1.5);  // between the drop sound and item 2's turn
    const Vec2 next = centreOf("next");
    const std::size_t from = mark();
    down(next);
    const double tapped = now();
    ASSERT_EQ(reactions(from).back(), "scene GamePlaySceneVegnFruitsShopping 0.5");
    // Fingers on next during the fade reach nothing: one switch only.
    while (runningName() != "GamePlaySceneVegnFruitsShopping" ||
           engine::director().inTransition()) {
        ASSERT_LT(now(), tapped + 2);
        tap(next);
    }
    const auto enter = eventsFrom(from, "enter");
    const auto ready = eventsFrom(from, "ready");
    ASSERT_EQ(enter.size(), 1u);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(enter[0]["scene"], "GamePlaySceneVegnFruitsShopping");
    EXPECT_TRUE(at(enter[0], tapped + kFrame));  // the next frame
    EXPECT_TRUE(at(ready[0], tapped + kFrame + 0.5));
    EXPECT_EQ(eventsFrom(from, "scene").size(), 1u);
    for (const auto& e : eventsFrom(from, "touch")) {
        EXPECT_LE(e["t"].get<double>(), tapped + 0.0005) << e.dump();
    }
    for (const auto& e : eventsFrom(from, "anim")) {
        EXPECT_EQ(e["timeline"], vegnFruits().layout) << e.dump();
    }
    // The new shop starts from its beginning.
    ASSERT_NE(shop(), nullptr);
    EXPECT_FALSE(shop()->isEnabled(1));
}

}  // namespace
