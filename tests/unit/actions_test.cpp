#include "engine/graph/actions.h"
#include "engine/system/engine.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/action.h"
#include "engine/graph/node.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 30;  // the headless frame, a float as the director passes it

// Actions through the real Node and ActionManager, on a running root.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::actions().clear();
        root->onEnter();
    }
    void TearDown() override {
        root.reset();
        Node::collectRemoved();
        engine::actions().clear();
    }
    // A running child of the root, placed at `at`.
    Node* child(Vec2 at = {}) {
        Node* n = root->addChild(std::make_unique<Node>());
        n->placeAt(at);
        return n;
    }
    // Runs `n` frames of the simulated clock; `frame` is the number of the frame being run.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            engine::actions().update(kDt);
        }
    }
    static void update(double dt) { engine::actions().update(dt); }
    static std::size_t held() { return engine::actions().size(); }

    std::unique_ptr<Node> root = std::make_unique<Node>();
    int frame = 0;
};

// ---- time ----

TEST_F(ActionsTest, DelayChainsFireOnTheFrameThatCrossesEachMarkWithoutDrift) {
    struct Case {
        double step;
        int count;
    };
    for (const Case c : {Case{1.0, 30}, Case{0.25, 40}, Case{0.1, 60}}) {
        SCOPED_TRACE(c.step);
        std::vector<int> fired;
        std::vector<std::unique_ptr<Action>> parts;
        for (int k = 0; k < c.count; ++k) {
            parts.push_back(delay(c.step));
            parts.push_back(call([&] { fired.push_back(frame); }));
        }
        frame = 0;
        child()->run(sequence(std::move(parts)));
        frames(static_cast<int>(c.step * c.count * 30) + 5);
        ASSERT_EQ(fired.size(), static_cast<std::size_t>(c.count));
        for (int k = 1; k <= c.count; ++k) {
            // The first frame whose clock (float frames summed) reaches k steps.
            int expected = 0;
            while (expected * static_cast<double>(kDt) < c.step * k - 1e-9) ++expected;
            EXPECT_EQ(fired[k - 1], expected) << "mark " << k;
        }
        EXPECT_EQ(held(), 0u);  // the finished sequence is gone
    }
}

TEST_F(ActionsTest, RoundingDoesNotCostAFrame) {
    // Ten steps of 0.1 s sum to 0.9999999999999999 in double: a 1 s delay still ends on the tenth.
    int fired = 0;
    child()->run(sequence(delay(1.0), call([&] { ++fired; })));
    for (int i = 0; i < 9; ++i) update(0.1);
    EXPECT_EQ(fired, 0);
    update(0.1);
    EXPECT_EQ(fired, 1);
}

TEST_F(ActionsTest, SpawnEndsWithItsLongestPartAndHandsOnTheLeftover) {
    // Both parts end in frame 11 (0.3667 s); what is left over is what the longer one left.
    int firedAt = 0;
    Node* n = child();
    n->run(sequence(spawn(moveBy(0.36, {36, 0}), delay(0.34)), delay(0.31),
                    call([&] { firedAt = frame; })));
    frames(6);
    EXPECT_NEAR(n->position().x, 20, 1e-3);
    frames(30);
    EXPECT_EQ(n->position().x, 36);
    EXPECT_EQ(firedAt, 21);  // 0.67 s is crossed in frame 21 (0.7 s); 0.65 s would be frame 20
}

TEST_F(ActionsTest, RepeatForeverOfAnInstantPartRunsItOnceAStep) {
    int calls = 0;
    Node* n = child();
    n->run(repeatForever(call([&] { ++calls; })));
    n->run(repeatForever(sequence(delay(0), call([] {}))));
    frames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(n->runningActionCount(), 2u);
}

// ---- moving and scaling ----

TEST_F(ActionsTest, TimedActionsPassThroughTheirCurveAndEndExactly) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Action>()> make;
        bool scale;    // checks the scale instead of the position
        Vec2 quarter;  // after 0.25 of 1 s
        Vec2 end;
    };
    const double back = -0.09968184375;  // backInOut(0.25)
    const Case cases[] = {
        {"MoveTo",
         [] {
             return moveTo(1, {110, 60});
         },
         false,
         {35, 30},
         {110, 60}},
        {"MoveBy",
         [] {
             return moveBy(1, {100, 40});
         },
         false,
         {35, 30},
         {110, 60}},
        {"CubicIn MoveTo",
         [] {
             return easeCubicIn(moveTo(1, {110, 60}));
         },
         false,
         {11.5625f, 20.625f},
         {110, 60}},
        {"CubicOut MoveBy",
         [] {
             return easeCubicOut(moveBy(1, {100, 40}));
         },
         false,
         {67.8125f, 43.125f},
         {110, 60}},
        {"CubicInOut MoveTo",
         [] {
             return easeCubicInOut(moveTo(1, {110, 60}));
         },
         false,
         {16.25f, 22.5f},
         {110, 60}},
        {"BackInOut MoveBy",
         [] {
             return easeBackInOut(moveBy(1, {100, 40}));
         },
         false,
         {float(10 + 100 * back), float(20 + 40 * back)},
         {110, 60}},
        {"ScaleTo", [] { return scaleTo(1, 3); }, true, {1.5f, 1.5f}, {3, 3}},
        {"ScaleTo xy", [] { return scaleTo(1, 2, 0); }, true, {1.25f, 0.75f}, {2, 0}},
        {"BackInOut ScaleTo",
         [] { return easeBackInOut(scaleTo(1, 2)); },
         true,
         {float(1 + back), float(1 + back)},
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = [&](const Node* n) {
            return c.scale ? Vec2{n->scaleX(), n->scaleY()} : n->position();
        };
        // In big steps: the quarter point, then the end.
        Node* a = child({10, 20});
        a->run(c.make());
        update(0.25);
        EXPECT_NEAR(value(a).x, c.quarter.x, 1e-4);
        EXPECT_NEAR(value(a).y, c.quarter.y, 1e-4);
        update(0.75);
        EXPECT_EQ(value(a), c.end);
        EXPECT_EQ(a->runningActionCount(), 0u);
        // On the 1/30 s clock: still running after 29 frames, exactly at the end on the 30th.
        Node* b = child({10, 20});
        b->run(c.make());
        frames(29);
        EXPECT_EQ(b->runningActionCount(), 1u);
        frames(1);
        EXPECT_EQ(value(b), c.end);
        EXPECT_EQ(b->runningActionCount(), 0u);
    }
}

// A fade counts from the opacity the node has when it starts, and ends exactly on its value.
TEST_F(ActionsTest, FadeToGoesFromTheOpacityAtItsStart) {
    Node* n = child({0, 0});
    n->setOpacity(0.8f);
    n->run(sequence(fadeTo(1, 0), fadeTo(0.5, 1)));
    update(0.25);
    EXPECT_NEAR(n->opacity(), 0.6f, 1e-5);
    update(0.75);
    EXPECT_EQ(n->opacity(), 0.0f);
    update(0.25);
    EXPECT_NEAR(n->opacity(), 0.5f, 1e-5);
    update(0.25);
    EXPECT_EQ(n->opacity(), 1.0f);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(ActionsTest, MoveBySwingIsShiftedByAPositionSetMeanwhile) {
    Node* n = child({0, 0});
    n->run(moveBy(1, {100, 0}));
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{50, 0}));
    n->placeAt({60, 20});  // a drag, say: the rest of the move goes on from there
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{110, 20}));
}

TEST_F(ActionsTest, ShakeRepeatsForeverWithoutDrift) {
    // The hint hand's shake: down-right and back, 0.4 s each way.
    Node* hand = child({480, 320});
    hand->run(repeatForever(sequence(moveBy(0.4, {1, -10}), moveBy(0.4, {-1, 10}))));
    double worst = 0;
    for (int f = 1; f <= 30 * 120; ++f) {
        frames(1);
        const double t = f * static_cast<double>(kDt);
        const double phase = std::fmod(t, 0.8);
        const double k = phase < 0.4 ? phase / 0.4 : 2 - phase / 0.4;  // 0 -> 1 -> 0
        worst = std::max(worst, std::abs(hand->position().x - (480 + k)));
        worst = std::max(worst, std::abs(hand->position().y - (320 - 10 * k)));
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_EQ(hand->runningActionCount(), 1u);
}

// ---- waiting, order, stopping ----

TEST_F(ActionsTest, ActionsOfANodeThatIsNotRunningWait) {
    auto loose = std::make_unique<Node>();  // in no running tree
    Node* kid = loose->addChild(std::make_unique<Node>());
    loose->run(moveBy(1, {100, 0}));
    kid->run(scaleTo(1, 3));
    frames(60);
    EXPECT_EQ(loose->position(), (Vec2{0, 0}));
    EXPECT_EQ(kid->scaleX(), 1);
    loose->onEnter();
    update(0.5);
    EXPECT_EQ(loose->position(), (Vec2{50, 0}));  // the wait did not count
    EXPECT_EQ(kid->scaleX(), 2);
    loose->onExit();
    frames(60);
    EXPECT_EQ(loose->position(), (Vec2{50, 0}));
    loose->onEnter();
    update(0.5);
    EXPECT_EQ(loose->position(), (Vec2{100, 0}));
    EXPECT_EQ(held(), 0u);
}

TEST_F(ActionsTest, ActionsStepInTheOrderTheyWereStarted) {
    std::string order;
    Node* a = child();
    Node* b = child();
    auto note = [&](char c) { return call([&order, c] { order += c; }); };
    b->run(note('1'));
    a->run(note('2'));
    b->run(note('3'));
    a->run(note('4'));
    update(kDt);
    EXPECT_EQ(order, "1234");
}

TEST_F(ActionsTest, StoppedActionsDoNoMore) {
    Node* n = child();
    Action* move = n->run(moveBy(1, {100, 0}));
    n->run(scaleTo(1, 2));
    update(0.5);
    n->stopAction(move);
    EXPECT_EQ(n->runningActionCount(), 1u);
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{50, 0}));
    EXPECT_EQ(n->scaleX(), 2);

    n->run(moveBy(1, {100, 0}));
    n->run(repeatForever(scaleTo(1, 5)));
    n->stopActions();
    EXPECT_EQ(n->runningActionCount(), 0u);
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{50, 0}));
    EXPECT_EQ(n->scaleX(), 2);

    // Pointers the manager does not hold are ignored.
    n->stopAction(nullptr);
    auto loose = delay(1);
    n->stopAction(loose.get());
    EXPECT_EQ(held(), 0u);
}

TEST_F(ActionsTest, CloneStartsAfresh) {
    Node* a = child();
    auto seq = sequence(moveBy(1, {10, 0}), scaleTo(1, 3));
    auto copy = seq->clone();
    a->run(std::move(seq));
    update(1.5);
    Node* b = child();
    b->run(std::move(copy));
    update(0.5);
    EXPECT_EQ(b->position(), (Vec2{5, 0}));
    EXPECT_EQ(b->scaleX(), 1);
    EXPECT_EQ(a->scaleX(), 3);
}

// ---- changes made from inside a step ----

// A callback inside each kind of composite kills the action's run in one way; after it, the
// composite would move the target again. Under ASan a destroyed target that is touched fails.
TEST_F(ActionsTest, CallbackMayRemoveDestroyOrStopItsOwnTarget) {
    enum class Kill { destroy, remove, stopAll, stopSelf };
    struct Composite {
        const char* name;
        std::function<std::unique_ptr<Action>(std::function<void()>)> make;
        Vec2 atKill;  // where the node is when the callback runs
    };
    const Composite composites[] = {
        {"sequence",
         [](auto kill) {
             return sequence(call(kill), moveBy(1, {100, 0}));
         },
         {0, 0}},
        {"sequence, instant next",
         [](auto kill) {
             return sequence(delay(0.1), call(kill), moveTo(0, {100, 0}));
         },
         {0, 0}},
        {"spawn",
         [](auto kill) {
             return spawn(call(kill), moveBy(1, {100, 0}));
         },
         {0, 0}},
        {"repeat of a sequence",
         [](auto kill) {
             return repeatForever(sequence(moveBy(0.1, {1, 0}), call(kill)));
         },
         {1, 0}},
        {"sequence in a repeat in a sequence",
         [](auto kill) {
             return sequence(delay(0.1), repeatForever(sequence(call(kill), moveBy(0.1, {1, 0}))));
         },
         {0, 0}},
    };
    for (Kill how : {Kill::destroy, Kill::remove, Kill::stopAll, Kill::stopSelf}) {
        for (const Composite& c : composites) {
            SCOPED_TRACE(std::string(c.name) + " / kill " + std::to_string(int(how)));
            std::unique_ptr<Node> owned;  // for `destroy`: a running node outside the tree
            Node* n = nullptr;
            if (how == Kill::destroy) {
                owned = std::make_unique<Node>();
                owned->onEnter();
                n = owned.get();
            } else {
                n = child();
            }
            const std::size_t liveBefore = Node::liveCount();
            Action* self = nullptr;
            int kills = 0;
            Vec2 seen;
            auto kill = [&, n] {
                ++kills;
                seen = n->position();
                switch (how) {
                    case Kill::destroy:
                        owned.reset();
                        break;
                    case Kill::remove:
                        n->removeFromParent();
                        break;
                    case Kill::stopAll:
                        n->stopActions();
                        break;
                    case Kill::stopSelf:
                        n->stopAction(self);
                        break;
                }
            };
            self = n->run(c.make(kill));
            update(1.0);
            update(1.0);
            EXPECT_EQ(kills, 1);
            EXPECT_EQ(seen, c.atKill);
            EXPECT_EQ(held(), 0u);
            if (how == Kill::destroy) {
                EXPECT_EQ(Node::liveCount(), liveBefore - 1);
                continue;
            }
            EXPECT_EQ(n->position(), c.atKill);  // nothing moved it after the callback
            EXPECT_EQ(n->runningActionCount(), 0u);
            Node::collectRemoved();
        }
    }
}

TEST_F(ActionsTest, ActionStartedFromAStepBeginsAtTheNextUpdate) {
    Node* n = child();
    Node* other = child();
    n->run(sequence(delay(0.5), call([&] {
                        n->run(moveBy(1, {90, 0}));
                        other->run(scaleTo(1, 3));
                        EXPECT_EQ(n->runningActionCount(), 2u);  // counted at once
                    })));
    update(0.6);  // the callback runs 0.1 s before the end of this update
    EXPECT_EQ(n->position(), (Vec2{0, 0}));
    EXPECT_EQ(other->scaleX(), 1);
    EXPECT_EQ(held(), 2u);
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{45, 0}));
    EXPECT_EQ(other->scaleX(), 2);
}

TEST_F(ActionsTest, ActionStartedAndDroppedWithinOneStepNeverRuns) {
    Node* n = child();
    auto loose = std::make_unique<Node>();
    loose->onEnter();
    Node* doomed = loose.get();
    n->run(call([&] {
        n->run(moveBy(1, {90, 0}));
        n->stopActions();  // drops the queued move too
        doomed->run(moveBy(1, {90, 0}));
        loose.reset();  // and this one goes with its node
    }));
    update(0.5);
    update(0.5);
    EXPECT_EQ(n->position(), (Vec2{0, 0}));
    EXPECT_EQ(held(), 0u);
}

TEST_F(ActionsTest, DestroyedNodesTakeTheirActionsAlong) {
    auto loose = std::make_unique<Node>();
    loose->onEnter();
    Node* kid = loose->addChild(std::make_unique<Node>());
    loose->run(repeatForever(moveBy(0.4, {1, 0})));
    kid->run(sequence(delay(1), moveTo(1, {5, 5})));
    Node* stays = child();
    stays->run(moveBy(1, {10, 0}));
    EXPECT_EQ(held(), 3u);
    loose.reset();
    EXPECT_EQ(held(), 1u);
    frames(30);  // under ASan: nothing reaches the destroyed nodes
    EXPECT_EQ(stays->position(), (Vec2{10, 0}));

    // Destroyed from a step, ahead of its own action in the walk: under ASan, the walk must not
    // even ask the freed node whether it is running.
    auto victim = std::make_unique<Node>();
    victim->onEnter();
    stays->run(call([&] { victim.reset(); }));
    victim->run(moveBy(1, {10, 0}));
    update(0.5);
    EXPECT_EQ(held(), 0u);

    // A removed node's actions stop at once, before the node itself goes at frame end.
    Node* gone = child();
    gone->run(moveBy(1, {10, 0}));
    gone->removeFromParent();
    EXPECT_EQ(held(), 0u);
    Node::collectRemoved();
}

}  // namespace
