// The cashier counter, played through the scene on the headless clock: the entry sequence, every
// customer's script step by step with what each step must show and when (built from the scene's
// own step and item tables), targets that are not live, items let go short of the price spot, the
// two steps that raise their next target at once, an item that stays with the finger that took
// it, and the three ways out.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app_delegate.h"
#include "app/game_checks.h"
#include "engine/content/particle_system.h"
#include "engine/content/timeline.h"
#include "engine/core/trace.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/sprite.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "scenes/cashier/cashier_items.h"
#include "scenes/menu/main_menu.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;
using gamefix::kFrame;
using Cashier = GamePlaySceneCashierItems;

constexpr const char* kTap = "sounds/selection.mp3";
constexpr const char* kTouchBurst = "particles/new/ExStar1.plist";
constexpr const char* kPayBurst = "particles/explosion_1.plist";
constexpr const char* kEndBurst = "particles/shineStar.plist";
constexpr const char* kPaymentVoice = "sounds/speaking-sound/start-payment.MP3";
constexpr const char* kPaidVoice = "sounds/speaking-sound/in-last-when-oayment-done.MP3";
constexpr const char* kBoards = "GamePlayScenceSelectionSecond";

// The compiled-in table the counter plays.
const std::vector<CashierStep>& stepsOf(int c) {
    return cashierTable().customers[static_cast<std::size_t>(c - 1)].steps;
}
const CashierItem& itemOf(int c, int k) {
    return cashierTable()
        .customers[static_cast<std::size_t>(c - 1)]
        .items[static_cast<std::size_t>(k - 1)];
}

std::string stamp(double offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+%.2f ", std::round(offset * 100) / 100 + 0.0);
    return buf;
}
std::string cust(int c) {
    return "cust" + std::to_string(c);
}
std::string loose(int c, int k) {
    return cust(c) + "Btn" + std::to_string(k) + "Seperate";
}
std::string itemAnim(int c, int k, const char* what) {
    return cust(c) + "Btn" + std::to_string(k) + what;
}
std::string tray(int k) {
    return "btn" + std::to_string(k);
}

// A layer that only stands for a scene the game does not have yet.
class StandIn : public Layer {
public:
    std::string_view className() const override { return kBoards; }
};

class CashierTest : public gamefix::SceneTest {
protected:
    void configureEngine() override {
        SceneTest::configureEngine();
        if (!standIn) {
            // The game without its board selection: home has nowhere to go.
            engine::sceneRegistry().add<MainMenu>();
            engine::sceneRegistry().add<Cashier>();
            return;
        }
        table ? registerScenes(*table) : registerScenes();
        if (!engine::sceneRegistry().has(kBoards)) {
            engine::sceneRegistry().add(kBoards, [] {
                auto scene = std::make_unique<Scene>();
                scene->addChild(std::make_unique<StandIn>());
                return scene;
            });
        }
    }

    // Opens the counter through the usual fade; returns the moment its entry transition ended.
    double open() {
        enterByFade(Cashier::createScene());
        for (int i = 0; i < 60 && indexOfReady() < 0; ++i) frames(1);
        const long at = indexOfReady();
        EXPECT_GE(at, 0) << "the counter never finished its entry transition";
        readyIndex = static_cast<std::size_t>(std::max(at, 0L));
        return allEvents()[readyIndex]["t"].get<double>();
    }
    static long indexOfReady() {
        return indexOf([](const nlohmann::json& e) {
            return e["ev"] == "ready" && e["scene"] == Cashier::kClassName;
        });
    }
    std::size_t readyIndex = 0;
    static Cashier* counter() {
        if (!running() || running()->children().empty()) return nullptr;
        return dynamic_cast<Cashier*>(running()->children()[0].get());
    }
    static double now() { return engine::director().time(); }

    // ---- where fingers go ----
    static Node* inner() {
        Node* outer = counter()->layoutRoot()->childByName("calculator");
        return outer ? outer->childByName("calculator") : nullptr;
    }
    static Vec2 keyAt(const std::string& key) {
        Node* n = inner() ? inner()->childByName(key) : nullptr;
        EXPECT_NE(n, nullptr) << "no key " << key;
        return n ? n->worldBoundingBox().center() : Vec2{-1000, -1000};
    }
    static Vec2 looseAt(int c, int k) {
        return counter()->layoutRoot()->childByName(loose(c, k))->worldBoundingBox().center();
    }
    static Vec2 spotAt() { return centreOf("prizeDummy"); }
    static Node* panelButton(const char* name) {
        return counter()->layoutRoot()->childByName("gameDoneBg")->childByName(name);
    }

    // ---- what the game did ----
    // One line per event from `from` on, touches and log lines left out; stamped after `since`.
    static std::vector<std::string> reactions(std::size_t from, double since = -1) {
        std::vector<std::string> out;
        for (const auto& e : eventsFrom(from)) {
            const std::string ev = e["ev"];
            if (ev == "touch" || ev == "log") continue;
            std::string line = brief(e);
            if (ev == "anim") line += e["loop"] == true ? " loop" : " once";
            if (since >= 0) line = stamp(e["t"].get<double>() - since) + line;
            out.push_back(line);
        }
        return out;
    }
    static std::vector<std::string> touchOnly(const std::string& at = "") {
        return {at + "particle " + kTouchBurst, at + "effect " + kTap};
    }
    static std::string anim(const char* timeline, const std::string& name, bool loop) {
        return std::string("anim ") + timeline + " " + name + (loop ? " loop" : " once");
    }
    static std::string counterAnim(const std::string& name, bool loop) {
        return anim("cashierItemsLevel5.csb", name, loop);
    }
    static std::string tillAnim(const std::string& name) {
        return anim("calculatorLayer.csb", name, true);
    }
    static std::string shown(const std::string& node, bool v) {
        return "visible " + node + "=" + (v ? "true" : "false");
    }

    // ---- playing ----
    // Item k of customer c picked up and brought onto the price spot in one frame, the finger
    // lifted a frame later; returns the moment it arrived.
    double dragOn(int c, int k) {
        director().queueTouch(TouchPhase::began, 0, looseAt(c, k));
        director().queueTouch(TouchPhase::moved, 0, spotAt());
        frames(1);
        const double arrived = now();
        up(spotAt());
        return arrived;
    }
    // A tap on `key`; returns the moment of the finger's down.
    double press(const std::string& key) {
        const Vec2 p = keyAt(key);
        down(p);
        const double at = now();
        up(p);
        return at;
    }
    // Runs until step s of customer c is live; a failure after `limit` s.
    bool waitLive(int c, int s, double limit = 8) {
        const double until = now() + limit;
        while (!counter()->isLive(c, s)) {
            if (now() > until) {
                ADD_FAILURE() << "customer " << c << " step " << s << " never became live";
                return false;
            }
            frames(1);
        }
        return true;
    }
    // Customer c's steps from 1 to `last`, each taken as soon as it is live.
    void playSteps(int c, int last) {
        for (int s = 1; s <= last; ++s) {
            if (!waitLive(c, s)) return;
            const CashierStep& step = stepsOf(c)[s - 1];
            step.isItem() ? dragOn(c, step.item) : press(step.key);
        }
    }
    void playCustomers(int upTo) {
        for (int c = 1; c <= upTo; ++c) playSteps(c, static_cast<int>(stepsOf(c).size()));
    }
    static bool near(Vec2 a, Vec2 b) { return (a - b).length() < 0.01f; }
    bool standIn = true;  // false: only the title screen and the counter, no board selection
    const CashierData* table = nullptr;  // the counter's table for registerScenes, if not its own
};

// ---- the tables ----

// The keys typed after each item spell its price, and every script ends with the total key: a
// wrong row in a table shows here before it shows on the till.
TEST_F(CashierTest, TheKeysTypedAfterEachItemSpellItsPrice) {
    for (int c = 1; c <= Cashier::kCustomers; ++c) {
        SCOPED_TRACE("customer " + std::to_string(c));
        const auto& steps = stepsOf(c);
        ASSERT_TRUE(steps.back().isTotal());
        std::vector<int> items;
        std::vector<std::string> typed(1);
        for (const CashierStep& step : steps) {
            if (step.isItem()) {
                items.push_back(step.item);
            } else if (std::string(step.key) == "plus") {
                typed.emplace_back();
            } else if (!step.isTotal()) {
                typed.back() += step.key;
            }
        }
        EXPECT_EQ(items, (std::vector<int>{1, 2, 3, 4}));
        ASSERT_EQ(typed.size(), 4u);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(typed[k - 1], std::to_string(itemOf(c, k).price)) << "item " << k;
        }
    }
}

// ---- set-up and the entry sequence ----

TEST_F(CashierTest, EntryShowsNothingOfTheScriptAndOpensItemOneThreeSecondsLater) {
    const double ready = open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    Node* root = scene->layoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(near(centreOf("home"), {45, 135}));
    EXPECT_TRUE(near(centreOf("soundButton"), {45, 70}));

    // Nothing of the script shows: loose copies, symbols, bills, the panel, the hand.
    for (int c = 1; c <= 3; ++c) {
        for (int k = 1; k <= 4; ++k) {
            EXPECT_FALSE(root->childByName(loose(c, k))->isVisible()) << loose(c, k);
            EXPECT_TRUE(root->childByName("customer" + std::to_string(c))
                            ->childByName("trail")
                            ->childByName(tray(k))
                            ->isVisible());
        }
        for (const CashierStep& step : stepsOf(c)) {
            if (!step.symbol.empty()) {
                EXPECT_FALSE(node(step.symbol)->isVisible()) << step.symbol;
            }
        }
        EXPECT_FALSE(node(cust(c) + "TotalBill")->isVisible());
    }
    for (const char* name : {"totalItems", "bill", "gameDoneBg"}) {
        EXPECT_FALSE(node(name)->isVisible()) << name;
    }
    EXPECT_FALSE(scene->hand()->isVisible());
    EXPECT_NEAR(scene->hand()->position().x, 350, 1.01f);  // on its shake
    EXPECT_NEAR(scene->hand()->position().y, 470, 10.01f);
    // Eleven bursts, none but the touch burst emitting.
    int systems = 0;
    for (const auto& child : scene->children()) {
        if (auto* ps = dynamic_cast<ParticleSystem*>(child.get())) {
            ++systems;
            if (ps->file() != kTouchBurst) {
                EXPECT_FALSE(ps->isActive()) << ps->file();
            }
        }
    }
    EXPECT_EQ(systems, 11);

    // Fingers on item 1 and on a key during the first 3 s: only the touch feedback.
    std::vector<double> taps;
    for (const double at : {0.5, 2.5}) {
        runUntil(ready + at);
        down(looseAt(1, 1));
        taps.push_back(now());
        up(looseAt(1, 1));
        EXPECT_FALSE(scene->isHeld(1, 1));
    }
    runUntil(ready + 3 - kFrame);
    EXPECT_FALSE(scene->isEnabled(1, 1));
    frames(1);
    EXPECT_TRUE(scene->isEnabled(1, 1));
    frames(5);
    std::vector<std::string> expected = {
        "+0.00 ready GamePlaySceneCashierItems",
        "+0.00 effect sounds/speaking-sound/calculate-bill.MP3",
    };
    for (const auto& l : touchOnly(stamp(taps[0] - ready))) expected.push_back(l);
    expected.push_back("+1.00 " + counterAnim("cashierIn", false));
    expected.push_back("+2.00 " + counterAnim("customer1In", false));
    for (const auto& l : touchOnly(stamp(taps[1] - ready))) expected.push_back(l);
    expected.push_back("+3.00 " + counterAnim("cust1Btn1Blink", true));
    EXPECT_EQ(reactions(readyIndex, ready), expected);
    // Only customer 1's first item is live.
    for (int c = 1; c <= 3; ++c) {
        for (int s = 1; s <= static_cast<int>(stepsOf(c).size()); ++s) {
            EXPECT_EQ(scene->isLive(c, s), c == 1 && s == 1) << c << " " << s;
        }
    }
}

// ---- every customer's script ----

// Each step of each table, taken as soon as it is live, with all it shows: an item's pick-up and
// arrival (sound after 1 s, the next key's highlight after 2 s), a key's symbol a frame after the
// press and the next target 1 s after it, the total's bill for 4 s, the payment, the next customer
// at 5 s and her first item at 7 s; after the third the end panel. A finger on the next
// customer's first item in the 7 s after a total does nothing.
TEST_F(CashierTest, EveryCustomersScriptShowsEachStepOnTime) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    for (int c = 1; c <= 3; ++c) {
        const auto& steps = stepsOf(c);
        for (int s = 1; s <= static_cast<int>(steps.size()); ++s) {
            SCOPED_TRACE("customer " + std::to_string(c) + " step " + std::to_string(s));
            ASSERT_TRUE(waitLive(c, s));
            const CashierStep& step = steps[s - 1];
            const bool nextIsTotal = s < static_cast<int>(steps.size()) && steps[s].isTotal();
            const std::size_t from = mark();
            std::vector<std::string> expected;
            double t0 = 0;
            if (step.isItem()) {
                const int k = step.item;
                t0 = dragOn(c, k);
                EXPECT_FALSE(scene->isEnabled(c, k));
                EXPECT_FALSE(scene->isHeld(c, k));
                runUntil(t0 + 2 + kFrame);
                expected = touchOnly("+0.00 ");
                for (const std::string& l :
                     {shown(tray(k), false), shown(loose(c, k), true),
                      "frame cashierItemsLevel5.csb " + std::to_string(itemOf(c, k).pauseFrame),
                      shown("hand", true), shown(tray(k), true), shown(loose(c, k), false),
                      // the hidden copy back where the item is drawn when it is next live
                      std::string("move"), shown("hand", false),
                      counterAnim(itemAnim(c, k, "Move"), false)}) {
                    expected.push_back("+0.00 " + l);
                }
                expected.push_back("+1.00 effect sounds/accessory-sound/drag-items (" +
                                   std::to_string(itemOf(c, k).arrivalSound) + ").mp3");
                expected.push_back("+2.00 " + tillAnim(step.started));
            } else if (!step.isTotal()) {
                t0 = press(step.key);
                runUntil(t0 + 1 + kFrame);
                expected = touchOnly("+0.00 ");
                expected.push_back("+0.03 " + shown(step.symbol, true));
                expected.push_back("+0.03 frame calculatorLayer.csb 0");
                const bool nextIsItem = steps[s].isItem();
                expected.push_back("+1.00 " + (nextIsItem ? counterAnim(step.started, true)
                                                          : tillAnim(step.started)));
                if (nextIsTotal) expected.push_back(std::string("+1.00 effect ") + kPaymentVoice);
                EXPECT_TRUE(node(step.symbol)->isVisible());
            } else {
                t0 = press("total");
                const bool last = c == 3;
                const std::string receipt = std::to_string(c);
                // The next customer's first item, touched before its turn.
                runUntil(t0 + 6);
                const double early = now() + kFrame;  // the down's frame
                if (!last) tap(looseAt(c + 1, 1));
                runUntil(t0 + 7 + kFrame);
                expected = touchOnly("+0.00 ");
                for (const std::string& l :
                     {shown(cust(c) + "TotalBill", true), shown("totalItems", true),
                      shown("bill", true), shown(receipt, true),
                      std::string("frame calculatorLayer.csb 0")}) {
                    expected.push_back("+0.03 " + l);
                }
                if (last) {
                    expected.push_back(std::string("+0.03 particle ") + kPayBurst);
                    expected.push_back(std::string("+0.03 particle ") + kEndBurst);
                }
                expected.push_back(std::string("+4.00 effect ") + kPaidVoice);
                expected.push_back(std::string("+4.00 particle ") + kPayBurst);
                expected.push_back("+4.00 " + shown(cust(c) + "TotalBill", false));
                expected.push_back("+4.00 " + shown("totalItems", false));
                if (!last) expected.push_back("+4.00 " + shown("bill", false));
                expected.push_back("+4.00 " + shown(receipt, false));
                if (last) {
                    expected.push_back("+5.00 " + counterAnim("customer3Out", false));
                    expected.push_back("+5.00 " + shown("gameDoneBg", true));
                    expected.push_back("+5.00 effect sounds/congratulation2.mp3");
                } else {
                    expected.push_back(
                        "+5.00 " + counterAnim("customer" + std::to_string(c + 1) + "In", false));
                    for (const auto& l : touchOnly(stamp(early - t0))) expected.push_back(l);
                    expected.push_back("+7.00 " + counterAnim(itemAnim(c + 1, 1, "Blink"), true));
                    EXPECT_TRUE(scene->isEnabled(c + 1, 1));
                    EXPECT_FALSE(scene->isHeld(c + 1, 1));
                }
                for (int i = 1; i <= static_cast<int>(steps.size()); ++i) {
                    EXPECT_FALSE(scene->isLive(c, i)) << "step " << i << " still live";
                }
            }
            EXPECT_EQ(reactions(from, t0), expected);
        }
    }
    // The bill's paper stays under the end panel; nothing is live any more.
    frames(90);
    EXPECT_TRUE(node("bill")->isVisible());
    EXPECT_TRUE(node("gameDoneBg")->isVisible());
    for (int c = 1; c <= 3; ++c) {
        for (int s = 1; s <= static_cast<int>(stepsOf(c).size()); ++s) {
            EXPECT_FALSE(scene->isLive(c, s));
        }
    }
    EXPECT_EQ(runningName(), Cashier::kClassName);
}

// ---- targets that are not live ----

// Keys that never take part, a key whose turn has not come, an item whose turn has not come and a
// key pressed again after its step: the touch feedback and nothing more. Back does nothing.
TEST_F(CashierTest, TargetsThatAreNotLiveGiveOnlyTheTouchFeedback) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(waitLive(1, 1));
    auto nothingBut = [&](Vec2 p, const char* what) {
        const std::size_t from = mark();
        tap(p);
        frames(40);  // past any 1 s step a press would have started
        EXPECT_EQ(reactions(from), touchOnly()) << what;
    };
    for (const char* key : {"0", "7", "minus", "cashRecieved", "8", "plus", "total"}) {
        nothingBut(keyAt(key), key);
    }
    nothingBut(looseAt(2, 1), "the next customer's item");
    nothingBut(spotAt(), "the price spot");
    // Back does nothing here: no exit dialog at the counter.
    std::size_t from = mark();
    back();
    frames(30);
    EXPECT_EQ(reactions(from), std::vector<std::string>{"key"});
    EXPECT_TRUE(scene->isLive(1, 1));

    playSteps(1, 2);  // item 1 and key "8"
    runUntil(now() + 1.1);
    ASSERT_TRUE(scene->isLive(1, 3));
    nothingBut(keyAt("8"), "8 again");
    EXPECT_FALSE(scene->isLive(1, 2));
    // The end panel's buttons wait above the screen: where they will stand there is nothing.
    nothingBut({520, 340}, "where gameDoneHome will be");
    nothingBut({680, 340}, "where replay will be");
    EXPECT_EQ(runningName(), Cashier::kClassName);
}

// ---- let go short of the price spot ----

// Lifting and cancelling alike: the loose copy glides back in 0.5 s, 0.2 s later the item is back
// in the tray and blinks; the hand stays; the item can be taken again and arrives.
TEST_F(CashierTest, AnItemLetGoShortOfThePriceSpotGlidesBackAndCanBeTakenAgain) {
    for (const TouchPhase end : {TouchPhase::ended, TouchPhase::cancelled}) {
        SCOPED_TRACE(end == TouchPhase::ended ? "ended" : "cancelled");
        open();
        Cashier* scene = counter();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(waitLive(1, 1));
        Node* copy = scene->layoutRoot()->childByName(loose(1, 1));
        const Vec2 start = itemOf(1, 1).start;
        down(looseAt(1, 1));
        ASSERT_TRUE(scene->isHeld(1, 1));
        const Vec2 shortOf{start.x - 150, start.y + 60};
        touch(TouchPhase::moved, shortOf);
        ASSERT_TRUE(scene->isHeld(1, 1));
        ASSERT_FALSE(copy->boundingBox().intersects(node("prizeDummy")->boundingBox()));

        const std::size_t from = mark();
        touch(end, shortOf);
        const double released = now();
        EXPECT_FALSE(scene->isHeld(1, 1));
        EXPECT_TRUE(scene->isEnabled(1, 1));
        runUntil(released + 0.25);
        EXPECT_GT(copy->position().x, shortOf.x + 1);
        EXPECT_LT(copy->position().x, start.x - 1);
        runUntil(released + 0.5 + kFrame);
        EXPECT_TRUE(near(copy->position(), start));
        EXPECT_TRUE(copy->isVisible());
        runUntil(released + 1.5);
        EXPECT_EQ(reactions(from, released),
                  (std::vector<std::string>{"+0.70 " + shown(tray(1), true),
                                            "+0.70 " + shown(loose(1, 1), false),
                                            "+0.70 " + counterAnim("cust1Btn1Blink", true)}));
        EXPECT_TRUE(scene->hand()->isVisible());

        dragOn(1, 1);
        EXPECT_FALSE(scene->isEnabled(1, 1));
        EXPECT_FALSE(scene->hand()->isVisible());
        relaunch();
        engine::trace().clear();
    }
}

// Taken again while it glides back, the item is the finger's: the glide no longer moves it, its
// end leaves it visible in the hand, and brought onto the spot it arrives and stays there.
TEST_F(CashierTest, AnItemTakenAgainWhileGlidingBackStaysWithTheFinger) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(waitLive(1, 1));
    Node* copy = scene->layoutRoot()->childByName(loose(1, 1));
    const Vec2 start = itemOf(1, 1).start;
    const Vec2 shortOf{start.x - 150, start.y + 60};
    down(looseAt(1, 1));
    touch(TouchPhase::moved, shortOf);
    up(shortOf);
    const double released = now();
    runUntil(released + 0.2);
    down(copy->worldBoundingBox().center());
    ASSERT_TRUE(scene->isHeld(1, 1));
    const Vec2 finger{300, 300};
    touch(TouchPhase::moved, finger);
    const std::size_t from = mark();
    runUntil(released + 1.2);  // past the glide and its 0.2 s
    EXPECT_TRUE(near(copy->position(), finger));
    EXPECT_TRUE(copy->isVisible());
    EXPECT_TRUE(scene->isHeld(1, 1));
    EXPECT_EQ(reactions(from), std::vector<std::string>{});

    touch(TouchPhase::moved, spotAt());
    EXPECT_FALSE(scene->isEnabled(1, 1));
    up(spotAt());
    runUntil(now() + 2.1);
    EXPECT_TRUE(scene->isLive(1, 2));
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(scene->timeline()->currentAnimation()->name, "cust1Btn1Move");
}

// An item belongs to the finger that took it. A second finger (a tap on the till, a palm on the
// counter, a touch on the item itself) gets the touch burst and the click: its moves do not carry
// the item and its lift does not let it go. The first finger brings it onto the price spot.
TEST_F(CashierTest, AnItemFollowsAndIsLetGoOnlyByTheFingerThatTookIt) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(waitLive(1, 1));
    Node* copy = scene->layoutRoot()->childByName(loose(1, 1));
    down(looseAt(1, 1));
    ASSERT_TRUE(scene->isHeld(1, 1));
    const Vec2 carried{600, 420};
    touch(TouchPhase::moved, carried, 0);
    ASSERT_TRUE(near(copy->position(), carried));

    std::size_t from = mark();
    touch(TouchPhase::began, keyAt("8"), 1);
    touch(TouchPhase::began, copy->worldBoundingBox().center(), 2);
    std::vector<std::string> feedback = touchOnly();
    for (const std::string& line : touchOnly()) feedback.push_back(line);
    EXPECT_EQ(reactions(from), feedback);
    touch(TouchPhase::moved, {700, 560}, 1);
    touch(TouchPhase::moved, spotAt(), 2);
    EXPECT_TRUE(near(copy->position(), carried));
    EXPECT_TRUE(scene->isEnabled(1, 1));
    touch(TouchPhase::ended, {700, 560}, 1);
    touch(TouchPhase::cancelled, spotAt(), 2);
    EXPECT_TRUE(scene->isHeld(1, 1));
    EXPECT_EQ(copy->runningActionCount(), 0u);  // nothing sent it back
    EXPECT_EQ(reactions(from).size(), feedback.size());

    touch(TouchPhase::moved, spotAt(), 0);
    EXPECT_FALSE(scene->isHeld(1, 1));
    EXPECT_FALSE(scene->isEnabled(1, 1));
    EXPECT_EQ(scene->timeline()->currentAnimation()->name, "cust1Btn1Move");
    up(spotAt());
}

// ---- the two steps that raise their next target at once ----

// Customer 1's key "8" makes item 2 live on the press, and "plus" (first) key "4". Used within the
// second before the follow step, the target is raised again by it, its animation restarts, and
// its step can be taken once more.
TEST_F(CashierTest, TargetsRaisedAtOnceAreRaisedAgainByTheFollowStep) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    const auto& steps = stepsOf(1);
    ASSERT_TRUE(steps[1].raisedAtOnce && steps[3].raisedAtOnce);
    playSteps(1, 1);
    ASSERT_TRUE(waitLive(1, 2));

    // Key "8", then item 2 at once.
    const double pressed8 = press("8");
    EXPECT_TRUE(scene->isLive(1, 3));
    const std::size_t from = mark();
    const double arrived = dragOn(1, 2);
    EXPECT_FALSE(scene->isEnabled(1, 2));
    runUntil(pressed8 + 1 + kFrame);
    EXPECT_TRUE(scene->isEnabled(1, 2));
    auto r = reactions(from, pressed8);
    EXPECT_NE(std::find(r.begin(), r.end(), "+1.00 " + counterAnim("cust1Btn2Blink", true)),
              r.end());
    // Item 2 goes once more (its loose copy is where it arrived); its arrival starts another chain.
    dragOn(1, 2);
    EXPECT_FALSE(scene->isEnabled(1, 2));
    runUntil(arrived + 2 + kFrame);
    EXPECT_TRUE(scene->isLive(1, 4));  // "plus" (first), from the first arrival

    // "plus" (first), then key "4" at once.
    const double pressedPlus = press("plus");
    EXPECT_TRUE(scene->isLive(1, 5));
    const double pressed4First = press("4");
    EXPECT_FALSE(scene->isLive(1, 5));
    runUntil(pressedPlus + 1 + kFrame);
    EXPECT_TRUE(scene->isLive(1, 5));
    EXPECT_EQ(scene->calculatorTimeline()->currentAnimation()->name, "btn4Anim");
    EXPECT_TRUE(scene->calculatorTimeline()->isPlaying());
    runUntil(pressed4First + 1 + kFrame);  // its own step done: item 3 live
    EXPECT_TRUE(scene->isEnabled(1, 3));
    const std::size_t again = mark();
    const double pressed4 = press("4");
    runUntil(pressed4 + 1 + kFrame);
    EXPECT_EQ(
        reactions(again, pressed4),
        (std::vector<std::string>{
            "+0.00 particle " + std::string(kTouchBurst), "+0.00 effect " + std::string(kTap),
            "+0.03 frame calculatorLayer.csb 0", "+1.00 " + counterAnim("cust1Btn3Blink", true)}));
    EXPECT_TRUE(scene->isEnabled(1, 3));
}

// Item 2, raised at once by key "8" and brought in within the second, blinks in the tray again
// when the follow step raises it once more: a tap on it there takes it.
TEST_F(CashierTest, AnItemRaisedAgainAnswersInTheTrayWhereItBlinks) {
    open();
    Cashier* scene = counter();
    ASSERT_NE(scene, nullptr);
    playSteps(1, 1);
    ASSERT_TRUE(waitLive(1, 2));
    const double pressed8 = press("8");
    dragOn(1, 2);
    runUntil(pressed8 + 1 + kFrame);
    ASSERT_TRUE(scene->isEnabled(1, 2));
    Node* inTray =
        scene->layoutRoot()->childByName("customer1")->childByName("trail")->childByName(tray(2));
    ASSERT_NE(inTray, nullptr);
    EXPECT_TRUE(inTray->isVisible());
    down(inTray->parent()->toWorldSpace(inTray->position()));
    EXPECT_TRUE(scene->isHeld(1, 2));
}

// Two fingers on a live key one frame apart: the first press takes the step, the second finger
// gets the touch feedback only. A key that shows the next target's blink, and the total key with
// its bill, payment voice and next customer.
TEST_F(CashierTest, ALiveKeyPressedByTwoFingersTakesItsStepOnce) {
    struct Case {
        int customer;
        int step;
        std::vector<std::string> once;  // what the step shows, each exactly once
    };
    const std::vector<Case> cases = {
        {1, 8, {counterAnim("cust1Btn4Blink", true), shown("cust1CalItem5", true)}},
        {1,
         12,
         {shown("bill", true), std::string("effect ") + kPaidVoice,
          counterAnim("customer2In", false), counterAnim("cust2Btn1Blink", true)}},
        {3, 12, {"effect sounds/congratulation2.mp3", counterAnim("customer3Out", false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("customer " + std::to_string(c.customer) + " step " + std::to_string(c.step));
        open();
        playCustomers(c.customer - 1);
        playSteps(c.customer, c.step - 1);
        ASSERT_TRUE(waitLive(c.customer, c.step));
        const Vec2 key = keyAt(stepsOf(c.customer)[c.step - 1].key);
        const std::size_t from = mark();
        touch(TouchPhase::began, key, 0);
        touch(TouchPhase::began, key, 1);
        touch(TouchPhase::ended, key, 0);
        touch(TouchPhase::ended, key, 1);
        runUntil(now() + 8);
        const auto seen = reactions(from);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "effect " + std::string(kTap)), 2);
        for (const std::string& line : c.once) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), line), 1) << line;
        }
        relaunch();
    }
}

// ---- the ways out ----

// Home at any moment, and the end panel's two buttons: the listeners go, the pending steps are
// dropped, the effects stop and the switch goes to the board selection or the title screen; no
// later step of the counter plays.
TEST_F(CashierTest, TheThreeWaysOutDropThePendingSteps) {
    struct Case {
        const char* what;
        int customersDone;  // before the way out is taken
        const char* button;
        const char* target;
    };
    for (const Case c : {Case{"home in the entry sequence", -1, "home", kBoards},
                         Case{"home just after a total", 0, "home", kBoards},
                         Case{"gameDoneHome", 3, "gameDoneHome", kBoards},
                         Case{"replay", 3, "replay", "MainMenu"}}) {
        SCOPED_TRACE(c.what);
        const double ready = open();
        Cashier* scene = counter();
        ASSERT_NE(scene, nullptr);
        if (c.customersDone < 0) {
            runUntil(ready + 1.5);
        } else if (c.customersDone == 0) {
            playCustomers(1);
            frames(3);  // the bill is up; payment, customer 2 and her item pending
        } else {
            playCustomers(3);
            runUntil(now() + 6);
        }
        Vec2 p = c.button == std::string("home")
                     ? centreOf("home")
                     : panelButton(c.button)->worldBoundingBox().center();
        const ListenerId probe = addProbe();
        const std::size_t from = mark();
        down(p);
        std::vector<std::string> seen = reactions(from);
        std::erase_if(seen, [](const std::string& l) {
            // Building the next scene sets up its own music, ads and feed request.
            return l == "music_volume" || l.starts_with("music ") || l.starts_with("frame ") ||
                   l.starts_with("store ") || l.starts_with("java ") || l.starts_with("http");
        });
        std::vector<std::string> expected = touchOnly();
        expected.push_back("stop_effects");
        expected.push_back(std::string("scene ") + c.target + " 0.5");
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(registered(probe));
        const std::size_t after = mark();
        runUntil(now() + 8);
        for (const auto& e : eventsFrom(after)) {
            if (e["ev"] == "anim" || e["ev"] == "frame") {
                EXPECT_NE(e["timeline"], "cashierItemsLevel5.csb") << e.dump();
                EXPECT_NE(e["timeline"], "calculatorLayer.csb") << e.dump();
            }
            if (e["ev"] == "effect") {
                EXPECT_TRUE(e["path"] != kPaidVoice && e["path"] != kPaymentVoice &&
                            !e["path"].get<std::string>().starts_with("sounds/accessory-sound"))
                    << e.dump();
            }
            if (e["ev"] == "particle") {
                EXPECT_NE(e["file"], kPayBurst) << e.dump();
            }
        }
        EXPECT_EQ(runningName(), c.target);
        relaunch();
        engine::trace().clear();
    }
}

// A target the game does not have yet: the button gives the touch feedback and the counter goes
// on as it was, its pending steps and all.
TEST_F(CashierTest, HomeWithNowhereToGoLeavesTheCounterWorking) {
    standIn = false;
    relaunch();
    ASSERT_FALSE(engine::sceneRegistry().has(kBoards));
    const double ready = open();
    runUntil(ready + 1.5);
    const ListenerId probe = addProbe();
    const std::size_t from = mark();
    tap(centreOf("home"));
    EXPECT_EQ(reactions(from), touchOnly());
    EXPECT_TRUE(registered(probe));
    ASSERT_TRUE(waitLive(1, 1));
    down(looseAt(1, 1));
    EXPECT_TRUE(counter()->isHeld(1, 1));
    EXPECT_EQ(runningName(), Cashier::kClassName);
}

// A table that did not read leaves the counter out of the game; built anyway, it is a counter
// without customers, not a crash: it comes in, its script never starts and a touch anywhere gives
// only the touch feedback.
TEST_F(CashierTest, ACounterWhoseTableDidNotReadIsNotOfferedAndBuiltAnywayTakesTouches) {
    engine::setLogQuiet(true);
    static const CashierData unread = parseCashierTable("{\"customers\": ");
    ASSERT_TRUE(unread.customers.empty());
    table = &unread;
    relaunch();
    // The fifth board and the crockery shop's next button find no scene.
    EXPECT_FALSE(engine::sceneRegistry().has(std::string(Cashier::kClassName)));

    enterByFade(Cashier::createSceneWith(unread));
    runUntil(now() + 5);
    ASSERT_EQ(runningName(), Cashier::kClassName);
    EXPECT_EQ(counter()->customers(), 0);
    // Where the first item, a key and the end panel's buttons would be.
    for (const Vec2 p : {itemOf(1, 1).start, Vec2{200, 240}, Vec2{580, 220}, Vec2{700, 220}}) {
        const std::size_t from = mark();
        tap(p);
        for (const auto& e : eventsFrom(from)) {
            const std::string ev = e["ev"];
            EXPECT_TRUE(ev == "touch" || ev == "particle" || ev == "effect" || ev == "log")
                << e.dump();
        }
    }
    runUntil(now() + 10);
    EXPECT_EQ(runningName(), Cashier::kClassName);
    engine::setLogQuiet(false);
}

}  // namespace

// ---- the monkey's rule for the counter ----

// A key reacts only while live: a press of a live key passes the frame check; what a key that is
// not live would show, shown, is caught and named.
TEST_F(CashierTest, TheFrameCheckCatchesAKeyThatReactsWhileNotLive) {
    open();
    EXPECT_EQ(checkGameFrame(), std::nullopt);
    // Customer 1 up to its first key step, checked after every frame on the way.
    const auto& steps = stepsOf(1);
    int key = 0;
    while (steps[key].isItem()) ++key;
    for (int s = 1; s <= key + 1; ++s) {
        while (!counter()->isLive(1, s) && now() < 60) {
            frames(1);
            ASSERT_EQ(checkGameFrame(), std::nullopt) << "customer 1 step " << s;
        }
        const CashierStep& step = steps[s - 1];
        if (step.isItem()) {
            dragOn(1, step.item);
        } else {
            // Checked in the frame of the press (the flag goes down) and in the next (the
            // symbol shows): a step that was live a frame ago reacts rightly.
            down(keyAt(step.key));
            ASSERT_EQ(checkGameFrame(), std::nullopt) << "customer 1 step " << s;
            up(keyAt(step.key));
        }
        frames(1);
        ASSERT_EQ(checkGameFrame(), std::nullopt) << "customer 1 step " << s;
    }
    ASSERT_TRUE(counter()->pressShows(1, key + 1)->isVisible());

    // The second customer's first key step is far from live; its symbol appearing is a reaction
    // it must not have.
    const auto& second = stepsOf(2);
    int later = 1;
    while (second[later - 1].isItem()) ++later;
    ASSERT_FALSE(counter()->isLive(2, later));
    ASSERT_NE(counter()->pressShows(2, later), nullptr);
    ASSERT_FALSE(counter()->pressShows(2, later)->isVisible());
    EXPECT_EQ(checkGameFrame(), std::nullopt);
    counter()->pressShows(2, later)->setVisible(true);
    const auto problem = checkGameFrame();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("customer 2's step " + std::to_string(later)), std::string::npos)
        << *problem;
}
