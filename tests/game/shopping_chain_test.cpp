// Every item of every shop from its turn through its drop chain, against the shops' tables; the
// rating pop-up of fruit and vegetables; grocery played with instant drags to its completion.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/trace.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "engine/system/engine.h"
#include "tests/game/shopping_fixture.h"

namespace {

using namespace engine;
using namespace shoptest;

// What item k's drop chain does, as reactions() lines counted from the drop.
std::vector<std::string> expectedChain(const Shop& s, int k) {
    const ShoppingItem& item = s.item(k);
    const bool last = k == s.count();
    std::vector<std::string> out = {"+0.00 visible hand=false",
                                    "+0.00 anim btn" + std::to_string(k) + "Move once",
                                    "+1.00 effect " + dropSound(item.dropSound)};
    if (last && s.lastDropBurst == LastDropBurst::withDropSound)
        out.push_back(std::string("+1.00 particle ") + kDropBurst);
    const std::string end = stamp(1 + item.secondPause);
    if (last) {
        for (const std::string& line : s.completion()) out.push_back(end + line);
        return out;
    }
    out.push_back(end + "particle " + kDropBurst);
    if (item.flipAfter) out.push_back(end + "anim characterFlip once");
    auto moved = [&](const char* node, const std::optional<Vec2>& place) {
        if (!place) return;
        char buf[96];
        std::snprintf(buf, sizeof buf, "move %s %g,%g", node, place->x, place->y);
        out.push_back(end + buf);
    };
    moved("hand", item.handAfter);
    moved("intersectDummy", item.cartAfter);
    if (item.popupAfter) {
        out.push_back(end + "visible rateus=true");
    } else {
        out.push_back(end + "anim btn" + std::to_string(k + 1) + "Blink loop");
    }
    return out;
}

// Those of items 1 .. n that are neither in the cart's picture nor piled on one that is, or are
// hidden.
std::vector<int> outsideTheCart(const ShoppingScene& scene, const Node& cart, int n) {
    std::vector<bool> in(n + 1, false);
    for (bool grew = true; grew;) {
        grew = false;
        for (int j = 1; j <= n; ++j) {
            if (in[j] || !scene.item(j)->isVisible()) continue;
            const Rect box = scene.item(j)->worldBoundingBox();
            bool rests = box.intersects(cart.worldBoundingBox());
            for (int i = 1; i <= n && !rests; ++i) {
                rests = in[i] && box.intersects(scene.item(i)->worldBoundingBox());
            }
            if (rests) in[j] = grew = true;
        }
    }
    std::vector<int> out;
    for (int j = 1; j <= n; ++j) {
        if (!in[j]) out.push_back(j);
    }
    return out;
}

class ShoppingChain : public ShoppingTest, public ::testing::WithParamInterface<const Shop*> {};

INSTANTIATE_TEST_SUITE_P(Shopping, ShoppingChain, ::testing::ValuesIn(allShops()), shopName);

// For each item in order: its turn comes exactly when the chain before says; picking it up speaks,
// shows its pause frame (the item on its shelf, those taken in still in the cart) and the hand;
// the drag follows the finger and drops on the first move that overlaps the cart; the chain's
// steps come at their times; the finger going on and lifting afterwards changes nothing.
TEST_P(ShoppingChain, EveryItemFromItsTurnThroughItsDropChain) {
    const Shop& s = *GetParam();
    const double ready = open(s);
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->itemCount(), s.count());
    Node* cart = scene->cartTarget();
    ASSERT_NE(cart, nullptr);
    Node* cartImage = running()->findByName("cart");  // the picture the girl pushes
    ASSERT_NE(cartImage, nullptr);
    const Vec2 firstCartCentre = cart->worldBoundingBox().center();
    // The crate fronts: a layout node "btnkCover" for exactly the items whose rows name one.
    std::map<int, Node*> covers;
    for (int k = 1; k <= s.count(); ++k) {
        Node* cover = running()->findByName(btn(k) + "Cover");
        ASSERT_EQ(cover != nullptr, s.item(k).cover == btn(k) + "Cover") << "item " << k;
        if (cover) covers[k] = cover;
    }
    Vec2 hand = s.hand;
    bool cartMoved = false;
    double turn = ready + 2;

    for (int k = 1; k <= s.count(); ++k) {
        SCOPED_TRACE("item " + std::to_string(k));
        const ShoppingItem& item = s.item(k);
        Node* node = scene->item(k);
        ASSERT_NE(node, nullptr);

        // ---- its turn ----
        if (now() < turn - kFrame / 2) {
            runUntil(turn - kFrame);
            ASSERT_FALSE(scene->isEnabled(k)) << "early, at " << now();
            frames(1);
        }
        ASSERT_TRUE(scene->isEnabled(k)) << "late, at " << now();
        for (int j = 1; j <= s.count(); ++j) {
            if (j == k) continue;
            EXPECT_FALSE(scene->isEnabled(j)) << "item " << j << " enabled too";
        }
        EXPECT_TRUE(near(scene->nextButton()->position(), s.next));  // not wiggling yet

        // ---- picked up ----
        const Vec2 c = centreOf(btn(k));
        std::size_t from = mark();
        down(c);
        EXPECT_EQ(reactions(from),
                  (std::vector<std::string>{
                      std::string("particle ") + kTouchBurst, std::string("effect ") + kTap,
                      "effect " + s.voiceLine(k), "frame " + std::to_string(item.pauseFrame),
                      "visible hand=true"}));
        expectBurstAt(from, c);
        ASSERT_TRUE(scene->isHeld(k));
        EXPECT_FALSE(scene->timeline()->isPlaying());
        EXPECT_EQ(scene->timeline()->currentFrame(), item.pauseFrame);
        for (int j = k; j <= s.count(); ++j) {
            Node* other = scene->item(j);
            EXPECT_TRUE(near(other->position(), s.item(j).start)) << "item " << j;
            EXPECT_FLOAT_EQ(other->scaleX(), 1) << "item " << j;
            EXPECT_FLOAT_EQ(other->scaleY(), 1) << "item " << j;
            EXPECT_TRUE(other->isVisible()) << "item " << j;
        }
        for (const int j : outsideTheCart(*scene, *cartImage, k - 1)) {
            ADD_FAILURE() << "item " << j << " is out of the cart: at "
                          << scene->item(j)->position().x << "," << scene->item(j)->position().y;
        }
        expectHandNear(hand);

        // ---- dragged ----
        // Drawing orders reset, so that the shop's rule for dragged items shows.
        node->setLocalZOrder(0);
        for (const auto& [j, cover] : covers) cover->setLocalZOrder(0);
        if (cartMoved) {
            // Where the cart stood before: nothing is taken in there any more.
            touch(TouchPhase::moved, firstCartCentre);
            EXPECT_TRUE(scene->isHeld(k)) << "dropped at the cart's old place";
            EXPECT_TRUE(near(node->position(), firstCartCentre));
        }
        const Vec2 origin = node->position();
        const Vec2 target = centreOf("intersectDummy");
        constexpr int kSteps = 8;
        double dropped = -1;
        std::size_t chainFrom = 0;
        for (int i = 1; i <= kSteps && dropped < 0; ++i) {
            const Vec2 p = origin + (target - origin) * (static_cast<float>(i) / kSteps);
            const bool overlaps =
                shifted(node->boundingBox(), node->position(), p).intersects(cart->boundingBox());
            const std::size_t before = mark();
            touch(TouchPhase::moved, p);
            if (overlaps) {
                ASSERT_FALSE(scene->isHeld(k)) << "not dropped on the cart at step " << i;
                EXPECT_FALSE(scene->isEnabled(k));
                dropped = now();
                chainFrom = before;
            } else {
                ASSERT_TRUE(scene->isHeld(k)) << "dropped off the cart at step " << i;
                EXPECT_TRUE(near(node->position(), p));
            }
        }
        ASSERT_GE(dropped, 0);
        EXPECT_EQ(node->localZOrder(), item.raise ? 1 : 0);
        for (const auto& [j, cover] : covers) {
            EXPECT_EQ(cover->localZOrder(), k == j ? 2 : 0) << "the cover of item " << j;
        }
        // The finger goes on back to the shelf and lifts there: the item stays taken in.
        touch(TouchPhase::moved, item.start);
        EXPECT_FALSE(near(node->position(), item.start));
        up(item.start);
        EXPECT_EQ(node->runningActionCount(), 0u);

        // ---- the drop chain ----
        const double chainEnd = dropped + 1 + item.secondPause;
        if (k < s.count()) {
            runUntil(chainEnd - kFrame);
            EXPECT_FALSE(scene->isEnabled(k + 1));
        }
        runUntil(chainEnd);
        EXPECT_EQ(reactions(chainFrom, eventsFrom(chainFrom, "touch")[0]["t"].get<double>()),
                  expectedChain(s, k));
        // What the child sees, whatever the table says: this item too now rests in the cart.
        for (const int j : outsideTheCart(*scene, *cartImage, k)) {
            ADD_FAILURE() << "after its chain, item " << j << " is out of the cart: at "
                          << scene->item(j)->position().x << "," << scene->item(j)->position().y;
        }
        turn = chainEnd;
        if (item.handAfter) hand = *item.handAfter;
        if (item.cartAfter) {
            EXPECT_TRUE(near(cart->position(), *item.cartAfter));
            EXPECT_FALSE(cart->worldBoundingBox().contains(firstCartCentre));
            cartMoved = true;
        }
        if (item.popupAfter) {
            // The pop-up takes the place of the next turn until one of its buttons is tapped.
            ASSERT_NE(ratePopup(), nullptr);
            EXPECT_TRUE(ratePopup()->isVisible());
            runUntil(now() + 3);
            EXPECT_FALSE(scene->isEnabled(k + 1));
            from = mark();
            tap(centreOf("Later"));
            turn = now() - kFrame + 0.5;
            runUntil(turn);
            EXPECT_EQ(reactions(from, turn - 0.5),
                      (std::vector<std::string>{
                          std::string("+0.00 particle ") + kTouchBurst,
                          std::string("+0.00 effect ") + kTap, std::string("+0.00 effect ") + kTap,
                          "+0.00 visible rateus=false",
                          "+0.50 anim btn" + std::to_string(k + 1) + "Blink loop"}));
        }
    }

    // ---- complete: the next button wiggles, left and up, and nothing else happens ----
    std::set<std::pair<float, float>> places;
    const std::size_t from = mark();
    for (int i = 0; i < 30; ++i) {
        frames(1);
        const Vec2 p = scene->nextButton()->position();
        places.insert({p.x, p.y});
        EXPECT_GE(p.x, s.next.x - 10.01f);
        EXPECT_LE(p.x, s.next.x + 0.01f);
        EXPECT_GE(p.y, s.next.y - 0.01f);
        EXPECT_LE(p.y, s.next.y + 1.01f);
    }
    EXPECT_GT(places.size(), 10u);
    EXPECT_EQ(reactions(from), std::vector<std::string>{});
    for (int k = 1; k <= s.count(); ++k) EXPECT_FALSE(scene->isEnabled(k)) << k;
}

// ---- grocery to its end ----

class GroceryShoppingChain : public ShoppingTest {};

// Each item dropped as soon as its turn comes: 2 s of intro, 2 s after each of the first 15
// drops, 3 s after the last. The drags themselves take a frame each.
TEST_F(GroceryShoppingChain, InstantDragsCompleteThirtyFiveSecondsAfterTheEntryTransition) {
    const double ready = open(grocery());
    double dragging = 0;
    for (int k = 1; k <= grocery().count(); ++k) {
        const double turn = waitForTurn(k);
        ASSERT_GT(turn, 0) << k;
        dragging += dropAtOnce(k) - turn;
    }
    EXPECT_NEAR(dragging, grocery().count() * kFrame, 1e-6);
    long completed = -1;
    while (completed < 0 && now() < ready + 40) {
        frames(1);
        completed = indexOf([](const nlohmann::json& e) {
            return e["ev"] == "particle" && e["file"] == kCompletionBurst;
        });
    }
    ASSERT_GE(completed, 0);
    EXPECT_TRUE(at(allEvents()[completed], ready + 35 + dragging))
        << allEvents()[completed].dump() << " ready at " << ready;

    // Complete: items do nothing any more, wherever they are.
    for (int k = 1; k <= grocery().count(); ++k) {
        SCOPED_TRACE("item " + std::to_string(k));
        const std::size_t from = mark();
        const Vec2 p = centreOf(btn(k));
        down(p);
        EXPECT_FALSE(shop()->isHeld(k));
        touch(TouchPhase::moved, centreOf("intersectDummy"));
        up(centreOf("intersectDummy"));
        EXPECT_EQ(reactions(from), touchOnly());
    }
    const std::size_t from = mark();
    frames(90);
    EXPECT_EQ(reactions(from), std::vector<std::string>{});
    EXPECT_EQ(runningName(), "GamePlaySceneGroceryShopping");
}

// ---- the rating pop-up of fruit and vegetables ----

class VegnFruitsShoppingPopup : public ShoppingTest {};

// After item 8 (the row with "popupAfter") the pop-up waits for a button: rate opens the store
// page, Later plays the touch sound once more; either hides it, and item 9's turn comes 0.5 s
// later. A touch elsewhere only
// sounds and bursts; home still leaves.
TEST_F(VegnFruitsShoppingPopup, WaitsForOneOfItsButtonsThenItemNinesTurnComes) {
    const std::string url = std::string("url ") + MINIMART_STORE_PAGE;
    const int k = vegnFruits().popupAfter();
    ASSERT_GT(k, 0);
    ASSERT_LT(k, vegnFruits().count());
    struct Case {
        const char* tapped;
        std::vector<std::string> after;  // after the touch sound and burst
        bool resumes;
    };
    const Case cases[] = {
        {"Later", {std::string("effect ") + kTap, "visible rateus=false"}, true},
        {"rateUs", {url, "visible rateus=false"}, true},
        // Home leaves, or, while the boards are not part of the game, does nothing: either way
        // the pop-up keeps waiting.
        {"home",
         engine::sceneRegistry().has(kBoards)
             ? std::vector<std::string>{"stop_effects", std::string("scene ") + kBoards + " 0.5"}
             : std::vector<std::string>{},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapped);
        // The direct link, as without the grown-ups' check (parental_gate_test.cpp has it).
        engine::store().setBool("parentalGate", false);
        open(vegnFruits());
        playUpTo(k - 1);
        ASSERT_GT(waitForTurn(k), 0);
        const double dropped = dropAtOnce(k);
        runUntil(dropped + 1 + vegnFruits().item(k).secondPause - kFrame);
        ASSERT_NE(ratePopup(), nullptr);
        EXPECT_FALSE(ratePopup()->isVisible());
        frames(1);
        EXPECT_TRUE(ratePopup()->isVisible());
        auto* fruits = dynamic_cast<GamePlaySceneVegnFruitsShopping*>(shop());
        ASSERT_NE(fruits, nullptr);
        EXPECT_TRUE(fruits->laterArmed());
        EXPECT_TRUE(fruits->rateArmed());

        // Between the two buttons: nothing but the touch.
        const Rect later = node("Later")->worldBoundingBox();
        const Rect rate = node("rateUs")->worldBoundingBox();
        const Vec2 between = (later.center() + rate.center()) * 0.5f;
        ASSERT_FALSE(later.contains(between));
        ASSERT_FALSE(rate.contains(between));
        std::size_t from = mark();
        tap(between);
        runUntil(now() + 3);
        EXPECT_EQ(reactions(from), touchOnly());
        EXPECT_TRUE(ratePopup()->isVisible());
        EXPECT_FALSE(shop()->isEnabled(k + 1));

        from = mark();
        const Vec2 p = centreOf(c.tapped);
        tap(p);
        const double tapped = now() - kFrame;
        std::vector<std::string> expected = touchOnly();
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        std::vector<std::string> seen = reactions(from);
        if (const auto at =
                std::find_if(seen.begin(), seen.end(),
                             [](const std::string& l) { return l.starts_with("scene "); });
            at != seen.end()) {
            // A switch: what the next scene's set-up and entry trace is theirs, not the shop's.
            seen.erase(at + 1, seen.end());
            std::erase_if(seen, [](const std::string& l) {
                return l == "music_volume" || l.starts_with("frame ");
            });
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(ratePopup()->isVisible(), !c.resumes);
        runUntil(tapped + 0.5 - kFrame);
        EXPECT_FALSE(shop()->isEnabled(k + 1));
        from = mark();
        frames(1);
        EXPECT_EQ(shop()->isEnabled(k + 1), c.resumes);
        EXPECT_EQ(reactions(from),
                  c.resumes ? std::vector<std::string>{"anim " + btn(k + 1) + "Blink loop"}
                            : std::vector<std::string>{});
        if (c.resumes) {
            EXPECT_FALSE(fruits->laterArmed());
            EXPECT_FALSE(fruits->rateArmed());
            // Disarmed: the button's place is floor now.
            from = mark();
            tap(p);
            EXPECT_EQ(reactions(from), touchOnly());
            dropAtOnce(k + 1);
        }
        relaunch();
        engine::trace().clear();
    }
}

}  // namespace
