#include "engine/graph/event_dispatcher.h"
#include "engine/system/engine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/graph/node.h"

namespace {

using engine::EventDispatcher;
using engine::KeyCode;
using engine::Node;
using engine::Touch;
using engine::TouchListener;

// A running tree and a log of every callback, "<name>:<phase><finger>".
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        events.removeAll();
        root = std::make_unique<Node>();
        root->onEnter();
    }
    void TearDown() override {
        events.removeAll();
        root.reset();
        Node::collectRemoved();
    }

    // A touch listener that logs every phase and claims when `claims` says so.
    TouchListener logger(const std::string& name, bool claims = true, bool swallow = false) {
        TouchListener l;
        l.swallow = swallow;
        l.onBegan = [this, name, claims](const Touch& t) {
            calls.push_back(name + ":b" + std::to_string(t.id));
            return claims;
        };
        l.onMoved = [this, name](const Touch& t) {
            calls.push_back(name + ":m" + std::to_string(t.id));
        };
        l.onEnded = [this, name](const Touch& t) {
            calls.push_back(name + ":e" + std::to_string(t.id));
        };
        l.onCancelled = [this, name](const Touch& t) {
            calls.push_back(name + ":c" + std::to_string(t.id));
        };
        return l;
    }

    Node* child(Node* parent, int localZ = 0) {
        return parent->addChild(std::make_unique<Node>(), localZ);
    }

    // One whole touch of finger 0 at the origin: began, moved, ended.
    void tap(int id = 0) {
        events.touchBegan(id, {});
        events.touchMoved(id, {1, 1});
        events.touchEnded(id, {1, 1});
    }

    EventDispatcher& events = engine::events();
    std::unique_ptr<Node> root;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(DispatcherTest, ClaimsDecideWhoGetsTheRestOfATouch) {
    struct Case {
        const char* what;
        bool topClaims, topSwallows, lowClaims;
        Calls expected;
    };
    const Case cases[] = {
        {"swallowed: the lower one never hears of it",
         true,
         true,
         true,
         {"top:b0", "top:m0", "top:e0"}},
        {"claimed, not swallowed: both claim, both follow",
         true,
         false,
         true,
         {"top:b0", "low:b0", "top:m0", "low:m0", "top:e0", "low:e0"}},
        {"swallow without a claim passes it on",
         false,
         true,
         true,
         {"top:b0", "low:b0", "low:m0", "low:e0"}},
        {"nobody claims: began only", false, false, false, {"top:b0", "low:b0"}},
    };
    for (const Case& c : cases) {
        events.removeAll();
        calls.clear();
        events.addTouchListenerFixed(logger("low", c.lowClaims), 5);
        events.addTouchListenerFixed(logger("top", c.topClaims, c.topSwallows), -5);
        tap();
        EXPECT_EQ(calls, c.expected) << c.what;
        EXPECT_EQ(events.touchCount(), 0u) << c.what;
    }
}

TEST_F(DispatcherTest, OrderIsFixedNegativeThenTopmostNodeFirstThenFixedPositive) {
    // Drawing order of the tree: c (z -1), root, a, a1, b (z 1); g has global z 1, drawn last.
    Node* a = child(root.get());
    Node* b = child(root.get(), 1);
    Node* c = child(root.get(), -1);
    Node* a1 = child(a);
    Node* g = child(c);
    g->setGlobalZOrder(1);
    events.addTouchListenerFixed(logger("p1", false), 1);
    events.addTouchListenerFixed(logger("p0", false), 0);
    events.addTouchListener(logger("c", false), c);
    events.addTouchListener(logger("a", false), a);
    events.addTouchListener(logger("root", false), root.get());
    events.addTouchListener(logger("b", false), b);
    events.addTouchListener(logger("a1", false), a1);
    events.addTouchListener(logger("a1bis", false), a1);
    events.addTouchListener(logger("g", false), g);
    events.addTouchListenerFixed(logger("n1", false), -1);
    events.addTouchListenerFixed(logger("n9", false), -9);
    events.addTouchListenerFixed(logger("p1bis", false), 1);
    events.touchBegan(0, {});
    EXPECT_EQ(calls, (Calls{"n9:b0", "n1:b0", "g:b0", "b:b0", "a1:b0", "a1bis:b0", "a:b0",
                            "root:b0", "c:b0", "p0:b0", "p1:b0", "p1bis:b0"}));
}

TEST_F(DispatcherTest, ReorderingNodesChangesWhoIsOnTop) {
    Node* a = child(root.get());
    Node* b = child(root.get());
    events.addTouchListener(logger("a", false), a);
    events.addTouchListener(logger("b", false), b);
    events.touchBegan(0, {});
    a->setLocalZOrder(2);
    events.touchBegan(1, {});
    EXPECT_EQ(calls, (Calls{"b:b0", "a:b0", "a:b1", "b:b1"}));
}

TEST_F(DispatcherTest, OnlyRunningEnabledListenersReceive) {
    auto offstage = std::make_unique<Node>();  // never entered
    Node* exited = child(root.get());
    const engine::ListenerId disabled = events.addTouchListenerFixed(logger("disabled"), -1);
    events.addTouchListener(logger("offstage"), offstage.get());
    events.addTouchListener(logger("exited"), exited);
    events.addTouchListener(logger("live"), root.get());
    events.setEnabled(disabled, false);
    exited->onExit();
    events.touchBegan(0, {});
    EXPECT_EQ(calls, (Calls{"live:b0"}));

    // Enabled again in the middle of a touch: it never claimed this one, so it hears nothing of it.
    events.setEnabled(disabled, true);
    events.touchEnded(0, {});
    EXPECT_EQ(calls, (Calls{"live:b0", "live:e0"}));
    tap(1);
    EXPECT_EQ(calls.size(), 2u + 6u);  // both now claim and follow finger 1
}

TEST_F(DispatcherTest, FingersAreTrackedSeparately) {
    std::vector<Touch> seen;
    // Left half claims, right half is for the other one.
    TouchListener left;
    left.swallow = true;
    left.onBegan = [&](const Touch& t) { return t.location.x < 480; };
    left.onMoved = [&](const Touch& t) { seen.push_back(t); };
    left.onEnded = [&](const Touch& t) { seen.push_back(t); };
    events.addTouchListenerFixed(std::move(left), -1);
    events.addTouchListenerFixed(logger("right"), 1);

    events.touchBegan(7, {100, 100});  // left
    events.touchBegan(3, {800, 100});  // right
    events.touchMoved(3, {810, 110});
    events.touchMoved(7, {120, 100});
    events.touchMoved(7, {140, 90});
    events.touchEnded(3, {820, 120});
    EXPECT_EQ(events.touchCount(), 1u);
    events.touchEnded(7, {150, 80});
    EXPECT_EQ(events.touchCount(), 0u);

    EXPECT_EQ(calls, (Calls{"right:b3", "right:m3", "right:e3"}));
    ASSERT_EQ(seen.size(), 3u);
    for (const Touch& t : seen) {
        EXPECT_EQ(t.id, 7);
        EXPECT_EQ(t.startLocation, (engine::Vec2{100, 100}));
    }
    EXPECT_EQ(seen[1].previousLocation, (engine::Vec2{120, 100}));
    EXPECT_EQ(seen[1].location, (engine::Vec2{140, 90}));
    EXPECT_EQ(seen[2].previousLocation, (engine::Vec2{140, 90}));
    EXPECT_EQ(seen[2].location, (engine::Vec2{150, 80}));

    // Phases of a finger that is not down go nowhere.
    events.touchMoved(9, {});
    events.touchEnded(9, {});
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(DispatcherTest, ABeganForAFingerAlreadyDownCancelsTheOldTouch) {
    events.addTouchListenerFixed(logger("l"), 1);
    events.touchBegan(0, {});
    events.touchBegan(0, {5, 5});
    events.touchEnded(0, {5, 5});
    EXPECT_EQ(calls, (Calls{"l:b0", "l:c0", "l:b0", "l:e0"}));
}

// The scene switch of the game: a handler removes every listener, builds the next scene (which
// registers its own listeners) and goes on running its own code.
TEST_F(DispatcherTest, HandlerThatReplacesEveryListenerMidTouch) {
    for (const char phase : {'b', 'm', 'e'}) {
        SCOPED_TRACE(std::string("switching in phase ") + phase);
        events.removeAll();
        calls.clear();
        auto next = std::make_unique<Node>();
        next->onEnter();
        // The switching listener is on top and does not swallow, so "below" would hear everything.
        auto switcher = logger("switcher");
        auto switchNow = [this, &next](const std::string& self) {
            events.removeAll();
            events.addTouchListener(logger("next"), next.get());
            events.addTouchListenerFixed(logger("nextFixed"), -100);
            // Still running after its own listener was removed: its captures must be alive.
            calls.push_back(self + " goes on");
        };
        const std::string self = "switcher";  // copied into the lambdas below
        switch (phase) {
            case 'b':
                switcher.onBegan = [this, switchNow, self](const Touch&) {
                    calls.push_back(self + ":b");
                    switchNow(self);
                    return true;
                };
                break;
            case 'm':
                switcher.onMoved = [this, switchNow, self](const Touch&) {
                    calls.push_back(self + ":m");
                    switchNow(self);
                };
                break;
            default:
                switcher.onEnded = [this, switchNow, self](const Touch&) {
                    calls.push_back(self + ":e");
                    switchNow(self);
                };
        }
        events.addTouchListenerFixed(std::move(switcher), -1);
        events.addTouchListener(logger("below"), root.get());

        events.touchBegan(0, {});
        events.touchMoved(0, {});
        events.touchEnded(0, {});
        tap(1);  // the next touch is the new scene's

        Calls expected;
        const Calls newTouch = {"nextFixed:b1", "next:b1",      "nextFixed:m1",
                                "next:m1",      "nextFixed:e1", "next:e1"};
        if (phase == 'b') {
            expected = {"switcher:b", "switcher goes on"};
        } else if (phase == 'm') {
            expected = {"switcher:b0", "below:b0", "switcher:m", "switcher goes on"};
        } else {
            expected = {"switcher:b0", "below:b0",   "switcher:m0",
                        "below:m0",    "switcher:e", "switcher goes on"};
        }
        expected.insert(expected.end(), newTouch.begin(), newTouch.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(events.size(), 2u);
        events.removeAll();
    }
}

TEST_F(DispatcherTest, ListenerRemovingItselfAndOthersDuringAWalk) {
    // "a" removes itself and "c" when it hears the key; "b" and "c" come after it.
    engine::ListenerId c;
    engine::ListenerId a;
    std::vector<std::string> heard;
    engine::KeyboardListener la;
    la.onKeyReleased = [&, text = std::string("a heard")](KeyCode) {
        events.removeListener(a);
        events.removeListener(c);
        events.removeListener(a);  // twice: ignored
        heard.push_back(text);     // the capture is still alive
    };
    a = events.addKeyboardListenerFixed(std::move(la), -1);
    engine::KeyboardListener lb;
    lb.onKeyReleased = [&](KeyCode) { heard.push_back("b heard"); };
    events.addKeyboardListenerFixed(std::move(lb), 0);
    engine::KeyboardListener lc;
    lc.onKeyReleased = [&](KeyCode) { heard.push_back("c heard"); };
    c = events.addKeyboardListenerFixed(std::move(lc), 1);

    events.keyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (Calls{"a heard", "b heard"}));
    EXPECT_FALSE(events.contains(a));
    EXPECT_FALSE(events.contains(c));
    EXPECT_EQ(events.size(), 1u);
    events.keyReleased(KeyCode::Back);
    EXPECT_EQ(heard, (Calls{"a heard", "b heard", "b heard"}));
}

TEST_F(DispatcherTest, NestedDispatchFreesOnlyAfterTheOutermostWalk) {
    // Finger 0's handler starts finger 1 (nesting) whose handler removes finger 0's listener.
    engine::ListenerId outer;
    TouchListener lo;
    lo.onBegan = [&, tail = std::string("outer back")](const Touch& t) {
        if (t.id == 0) {
            events.touchBegan(1, {});
            calls.push_back(tail);  // its listener is gone by now, its captures are not
        }
        return true;
    };
    lo.onEnded = [&](const Touch& t) { calls.push_back("outer:e" + std::to_string(t.id)); };
    outer = events.addTouchListenerFixed(std::move(lo), 1);
    auto li = logger("inner");
    li.onBegan = [&](const Touch& t) {
        calls.push_back("inner:b" + std::to_string(t.id));
        if (t.id == 1) events.removeListener(outer);
        return true;
    };
    events.addTouchListenerFixed(std::move(li), -1);

    events.touchBegan(0, {});
    events.touchEnded(1, {});
    events.touchEnded(0, {});
    // The nested walk is for finger 1 only; outer was removed before it claimed finger 0.
    EXPECT_EQ(calls, (Calls{"inner:b0", "inner:b1", "outer back", "inner:e1", "inner:e0"}));
}

TEST_F(DispatcherTest, NodesTakeTheirListenersWithThem) {
    Node* panel = child(root.get());
    Node* button = child(panel);
    events.addTouchListener(logger("panel"), panel);
    events.addTouchListener(logger("button"), button);
    const engine::ListenerId key = events.addKeyboardListener(engine::KeyboardListener{}, button);
    events.addTouchListener(logger("root", true), root.get());
    EXPECT_EQ(events.size(), 4u);

    events.touchBegan(0, {});   // button and panel claim finger 0
    panel->removeFromParent();  // the whole subtree goes, mid-touch
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(events.contains(key));
    Node::collectRemoved();
    events.touchMoved(0, {});
    events.touchEnded(0, {});
    EXPECT_EQ(calls, (Calls{"button:b0", "panel:b0", "root:b0", "root:m0", "root:e0"}));

    // A node destroyed outright (never in a tree) unregisters too.
    auto loose = std::make_unique<Node>();
    events.addTouchListener(logger("loose"), loose.get());
    loose.reset();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DispatcherTest, KeysAndAccelerationReachEveryListenerInOrder) {
    std::vector<std::string> heard;
    Node* top = child(root.get(), 1);
    auto keyAt = [&](const std::string& name) {
        engine::KeyboardListener l;
        l.onKeyReleased = [&heard, name](KeyCode k) {
            heard.push_back(name + (k == KeyCode::Back ? ":back" : ":other"));
        };
        return l;
    };
    events.addKeyboardListenerFixed(keyAt("fixed"), 2);
    events.addKeyboardListener(keyAt("root"), root.get());
    events.addKeyboardListener(keyAt("top"), top);
    events.keyReleased(KeyCode::Back);
    events.keyReleased(KeyCode::Backspace);
    EXPECT_EQ(heard, (Calls{"top:back", "root:back", "fixed:back", "top:other", "root:other",
                            "fixed:other"}));

    std::vector<engine::Acceleration> samples;
    engine::AccelerationListener acc;
    acc.onAcceleration = [&](const engine::Acceleration& a) { samples.push_back(a); };
    events.addAccelerationListener(std::move(acc), top);
    events.acceleration({.x = 0.5, .y = -1, .z = 0.25, .timestamp = 2});
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].y, -1);
    EXPECT_EQ(samples[0].timestamp, 2);
    EXPECT_EQ(heard.size(), 6u);  // a sample is not a key
}

TEST_F(DispatcherTest, BadRegistrationsAndStaleHandlesAreHarmless) {
    EXPECT_FALSE(events.addTouchListener(TouchListener{}, nullptr));
    EXPECT_EQ(events.size(), 0u);

    const engine::ListenerId l = events.addTouchListenerFixed(logger("l"), 1);
    const engine::ListenerId unregistered{l.index + 1000, 1};
    events.removeListener(unregistered);
    events.setEnabled(unregistered, false);
    events.removeListener(engine::ListenerId{});
    EXPECT_EQ(events.size(), 1u);
    events.removeListener(l);
    events.removeListener(l);  // stale: never followed (ASan would say)
    events.setEnabled(l, true);
    EXPECT_EQ(events.size(), 0u);
    tap();
    EXPECT_TRUE(calls.empty());
}

// A listener freed by removeAll() leaves its slot to the next one; the old id, kept by an object
// that outlived the purge, must not name the newcomer, whichever call it is given to. The
// newcomer here reuses the very slot (and, in the release build, often the very address).
TEST_F(DispatcherTest, AnIdKeptPastRemoveAllNeverReachesTheListenerInItsSlot) {
    const engine::ListenerId old = events.addTouchListener(logger("old"), root.get());
    events.removeAll();
    const engine::ListenerId next = events.addTouchListener(logger("next"), root.get());
    ASSERT_EQ(next.index, old.index);
    EXPECT_NE(next, old);
    EXPECT_FALSE(events.contains(old));

    events.setEnabled(old, false);
    events.removeListener(old);
    EXPECT_TRUE(events.contains(next));
    tap();
    EXPECT_EQ(calls, (Calls{"next:b0", "next:m0", "next:e0"}));
}

// The owner of a listener: it goes with the handle, moves with it, and a handle whose listener
// went already (removeAll(), its node destroyed) does nothing to whoever came after.
TEST_F(DispatcherTest, AHandleRemovesItsListenerOnceAndOnlyItsOwn) {
    {
        engine::ListenerHandle outer;
        {
            engine::ListenerHandle inner(events, events.addTouchListenerFixed(logger("a"), 1));
            EXPECT_TRUE(inner.active());
            outer = std::move(inner);
            EXPECT_FALSE(inner.active());
        }
        EXPECT_TRUE(outer.active());  // the moved-from handle removed nothing
        tap();
    }
    EXPECT_EQ(events.size(), 0u);
    EXPECT_EQ(calls, (Calls{"a:b0", "a:m0", "a:e0"}));

    calls.clear();
    auto stale = std::make_unique<engine::ListenerHandle>(
        events, events.addTouchListenerFixed(logger("gone"), 1));
    events.removeAll();
    events.addTouchListenerFixed(logger("survivor"), 1);
    stale.reset();  // its listener went with removeAll()
    tap();
    EXPECT_EQ(calls, (Calls{"survivor:b0", "survivor:m0", "survivor:e0"}));
}

// The run ends in the middle of a touch: the listeners below the one that ended it never see it,
// nor does a nested dispatch; the next event is dispatched as usual.
TEST_F(DispatcherTest, StopDispatchKeepsTheEventFromEveryListenerNotYetReached) {
    TouchListener ender;
    ender.onBegan = [this](const Touch&) {
        calls.push_back("ender");
        events.stopDispatch();
        events.keyReleased(KeyCode::Back);  // nested: stopped too
        return false;
    };
    engine::KeyboardListener key;
    key.onKeyReleased = [this](KeyCode) { calls.push_back("key"); };
    events.addKeyboardListenerFixed(std::move(key), 0);
    events.addTouchListenerFixed(std::move(ender), -1);
    events.addTouchListener(logger("below"), root.get());
    events.addTouchListenerFixed(logger("last"), 5);
    events.stopDispatch();  // outside a dispatch: nothing
    events.touchBegan(0, {});
    EXPECT_EQ(calls, (Calls{"ender"}));
    events.keyReleased(KeyCode::Back);
    EXPECT_EQ(calls, (Calls{"ender", "key"}));
}

}  // namespace
