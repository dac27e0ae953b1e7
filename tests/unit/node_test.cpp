#include "engine/graph/node.h"
#include "engine/system/engine.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/action.h"
#include "engine/graph/actions.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scheduler.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 30;

// A node that says when it is destroyed and what it saw of its parent on the way in and out.
class Probe : public Node {
public:
    explicit Probe(bool* gone = nullptr) : gone_(gone) {}
    ~Probe() override {
        if (gone_) *gone_ = true;
    }
    void onEnter() override {
        parentRunningAtEnter = parent() && parent()->isRunning();
        Node::onEnter();
    }
    void onExit() override {
        parentRunningAtExit = parent() && parent()->isRunning();
        Node::onExit();
    }
    bool parentRunningAtEnter = false;
    bool parentRunningAtExit = false;

private:
    bool* gone_;
};

void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.minX(), want.minX(), 1e-3);
    EXPECT_NEAR(got.minY(), want.minY(), 1e-3);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3);
}

void expectPoint(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

// ---- space ----

TEST(NodeSpace, BoundingBoxAppliesAnchorScaleAndRotation) {
    struct Case {
        const char* what;
        Size size;
        Vec2 anchor;
        Vec2 position;
        float sx, sy;
        float rotation;
        Rect box;
    };
    const float h = 70.7107f;  // half the diagonal of a 100 x 100 square
    const Case cases[] = {
        {"plain", {100, 50}, {0, 0}, {10, 20}, 1, 1, 0, {{10, 20}, {100, 50}}},
        {"centre anchor", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 0, {{150, 75}, {100, 50}}},
        {"right anchor, scaled", {100, 50}, {1, 0}, {200, 100}, 2, 2, 0, {{0, 100}, {200, 100}}},
        {"uneven scale",
         {100, 50},
         {0.5f, 0.5f},
         {200, 100},
         2,
         0.5f,
         0,
         {{100, 87.5f}, {200, 25}}},
        {"mirrored", {100, 50}, {0, 0}, {200, 100}, -1, 1, 0, {{100, 100}, {100, 50}}},
        {"quarter turn about the centre",
         {100, 50},
         {0.5f, 0.5f},
         {200, 100},
         1,
         1,
         90,
         {{175, 50}, {50, 100}}},
        // Clockwise: the right edge swings down below the anchor.
        {"quarter turn about the corner",
         {100, 50},
         {0, 0},
         {10, 20},
         1,
         1,
         90,
         {{10, -80}, {50, 100}}},
        {"half turn about the corner",
         {100, 50},
         {0, 0},
         {10, 20},
         1,
         1,
         180,
         {{-90, -30}, {100, 50}}},
        {"eighth turn",
         {100, 100},
         {0.5f, 0.5f},
         {200, 100},
         1,
         1,
         45,
         {{200 - h, 100 - h}, {2 * h, 2 * h}}},
        {"scaled and turned", {100, 50}, {0.5f, 0.5f}, {200, 100}, 2, 1, 90, {{175, 0}, {50, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto n = std::make_unique<Node>();
        n->setContentSize(c.size);
        n->setAnchor(c.anchor);
        n->placeAt(c.position);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        expectRect(n->boundingBox(), c.box);
    }
}

TEST(NodeSpace, ConversionsGoThroughEveryAncestor) {
    // Parent at (100, 50), twice the size, turned a quarter clockwise; child at (10, 0) in it.
    auto root = std::make_unique<Node>();
    Node* parent = root->addChild(std::make_unique<Node>());
    parent->placeAt({100, 50});
    parent->setScale(2);
    parent->setRotation(90);
    Node* child = parent->addChild(std::make_unique<Node>());
    child->placeAt({10, 0});
    child->setContentSize({20, 10});

    expectPoint(child->toWorldSpace({0, 0}), {100, 30});
    expectPoint(child->toWorldSpace({20, 10}), {120, -10});
    expectPoint(child->toNodeSpace({120, -10}), {20, 10});
    expectRect(child->worldBoundingBox(), {{100, -10}, {20, 40}});
    // The bounding box stays in the parent's space.
    expectRect(child->boundingBox(), {{10, 0}, {20, 10}});

    // A grandchild with its own anchor, scale and turn: world and back is the identity.
    Node* grandchild = child->addChild(std::make_unique<Node>());
    grandchild->setContentSize({8, 6});
    grandchild->setAnchor({0.25f, 0.75f});
    grandchild->placeAt({3, 4});
    grandchild->setScale(0.5f, 3);
    grandchild->setRotation(-30);
    for (Vec2 p : {Vec2{0, 0}, Vec2{8, 6}, Vec2{-5, 12.5f}}) {
        expectPoint(grandchild->toNodeSpace(grandchild->toWorldSpace(p)), p);
    }
    // The parent's space of the grandchild is the child's local space.
    expectPoint(child->toWorldSpace(grandchild->nodeToParent().apply({8, 6})),
                grandchild->toWorldSpace({8, 6}));
}

// ---- tree ----

TEST(NodeTree, SortedChildrenGoByZThenInsertion) {
    auto root = std::make_unique<Node>();
    Node* a = root->addChild(std::make_unique<Node>(), 1, "a");
    Node* b = root->addChild(std::make_unique<Node>(), -1, "b");
    Node* c = root->addChild(std::make_unique<Node>(), 1, "c");
    Node* d = root->addChild(std::make_unique<Node>(), 0, "d");
    EXPECT_EQ(root->sortedChildren(), (std::vector<Node*>{b, d, a, c}));
    // Insertion order is kept apart from drawing order.
    ASSERT_EQ(root->children().size(), 4u);
    EXPECT_EQ(root->children()[0].get(), a);

    // A changed z moves the node among its new equals, after those already there.
    b->setLocalZOrder(1);
    EXPECT_EQ(root->sortedChildren(), (std::vector<Node*>{d, a, c, b}));
    d->setLocalZOrder(5);
    EXPECT_EQ(root->sortedChildren(), (std::vector<Node*>{a, c, b, d}));
}

TEST(NodeTree, FindByNameSearchesDepthFirstBelowTheNode) {
    auto root = std::make_unique<Node>();
    root->setName("target");  // the node itself is not a match
    Node* first = root->addChild(std::make_unique<Node>(), 0, "first");
    Node* deep = first->addChild(std::make_unique<Node>(), 0, "inner")
                     ->addChild(std::make_unique<Node>(), 0, "target");
    Node* shallow = root->addChild(std::make_unique<Node>(), 0, "target");

    EXPECT_EQ(root->findByName("target"), deep);  // the whole first branch comes before its sibling
    EXPECT_EQ(root->childByName("target"), shallow);
    EXPECT_EQ(root->findByName("inner"), deep->parent());
    EXPECT_EQ(first->findByName("first"), nullptr);
    EXPECT_EQ(root->findByName("missing"), nullptr);
    EXPECT_EQ(root->childByName("inner"), nullptr);  // not a direct child
}

TEST(NodeTree, EnterRunsParentFirstAndExitRunsChildrenFirst) {
    auto root = std::make_unique<Node>();
    auto* child = root->addChild(std::make_unique<Probe>());
    root->onEnter();
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(child->parentRunningAtEnter);

    // A node added to a running parent enters at once; one whose parent's entry transition is over
    // gets its own end of transition too.
    root->onReady();
    Probe* late = child->addChild(std::make_unique<Probe>());
    EXPECT_TRUE(late->isRunning());
    EXPECT_TRUE(late->parentRunningAtEnter);

    root->onExit();
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(late->isRunning());
    EXPECT_TRUE(child->parentRunningAtExit);
    EXPECT_TRUE(late->parentRunningAtExit);
}

// ---- removal in the middle of a walk ----

class NodeRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        engine::actions().clear();
        engine::scheduler().clear();
        engine::events().removeAll();
        Node::collectRemoved();
        baseline = Node::liveCount();
        root = std::make_unique<Node>();
        root->onEnter();
    }
    void TearDown() override {
        root.reset();
        Node::collectRemoved();
        engine::actions().clear();
        engine::scheduler().clear();
        engine::events().removeAll();
        EXPECT_EQ(Node::liveCount(), baseline);
    }
    std::size_t baseline = 0;
    std::unique_ptr<Node> root;
};

TEST_F(NodeRemoval, ActionRemovingItsNodeAndASiblingDefersTheirDestruction) {
    bool selfGone = false, siblingGone = false, grandchildGone = false;
    Probe* self = root->addChild(std::make_unique<Probe>(&selfGone));
    Probe* sibling = root->addChild(std::make_unique<Probe>(&siblingGone));
    sibling->addChild(std::make_unique<Probe>(&grandchildGone));
    Node* grandchild = sibling->children().front().get();
    // The sibling moves, listens and updates: all of that must stop the moment it is removed.
    sibling->placeAt({0, 0});
    int updates = 0, touches = 0;
    TouchListener listener;
    listener.onBegan = [&](const Touch&) { return ++touches > 0; };
    engine::ListenerId handle = engine::events().addTouchListener(std::move(listener), grandchild);
    engine::scheduler().scheduleUpdate(sibling, [&](double) { ++updates; });
    const std::size_t liveWithAll = Node::liveCount();

    bool stillThereInside = false;
    self->run(sequence(delay(2 * kFrame), call([&] {
                           self->removeFromParent();
                           sibling->removeFromParent();
                           // Both are out of the tree but alive: code after the
                           // removal still runs on them.
                           stillThereInside = !selfGone && !siblingGone &&
                                              self->parent() == nullptr &&
                                              sibling->parent() == nullptr;
                       })));
    sibling->run(moveBy(1.0, {30, 0}));

    engine::actions().update(kFrame);
    engine::scheduler().update(kFrame);
    engine::events().touchBegan(0, {0, 0});
    engine::events().touchEnded(0, {0, 0});
    ASSERT_EQ(updates, 1);
    ASSERT_EQ(touches, 1);
    const float xBefore = sibling->position().x;
    EXPECT_GT(xBefore, 0);

    engine::actions().update(kFrame);  // the callback fires before the sibling's step
    EXPECT_TRUE(stillThereInside);
    EXPECT_FALSE(selfGone);
    EXPECT_FALSE(siblingGone);
    EXPECT_EQ(sibling->position().x, xBefore);  // not stepped in the rest of that walk
    EXPECT_FALSE(sibling->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(sibling->runningActionCount(), 0u);
    EXPECT_EQ(self->runningActionCount(), 0u);
    EXPECT_FALSE(engine::events().contains(handle));
    EXPECT_FALSE(engine::scheduler().isScheduled(sibling));
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(Node::liveCount(), liveWithAll);

    // The removed nodes are destroyed only when collected, the subtree with them.
    engine::scheduler().update(kFrame);
    engine::events().touchBegan(1, {0, 0});
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(touches, 1);
    Node::collectRemoved();
    EXPECT_TRUE(selfGone);
    EXPECT_TRUE(siblingGone);
    EXPECT_TRUE(grandchildGone);
    EXPECT_EQ(Node::liveCount(), liveWithAll - 3);
}

TEST_F(NodeRemoval, TouchHandlerRemovingItsOwnNodeGetsNothingMore) {
    bool gone = false;
    Probe* button = root->addChild(std::make_unique<Probe>(&gone));
    int began = 0, ended = 0, below = 0;
    TouchListener listener;
    listener.swallow = true;
    listener.onBegan = [&](const Touch&) {
        ++began;
        button->removeFromParent();
        return true;
    };
    listener.onEnded = [&](const Touch&) { ++ended; };
    engine::ListenerId handle = engine::events().addTouchListener(std::move(listener), button);
    TouchListener fallback;
    fallback.onBegan = [&](const Touch&) { return ++below > 0; };
    engine::events().addTouchListenerFixed(std::move(fallback), 1);

    auto& events = engine::events();
    events.touchBegan(0, {5, 5});
    EXPECT_EQ(began, 1);
    EXPECT_FALSE(gone);  // the handler's own node outlives the dispatch
    EXPECT_FALSE(events.contains(handle));
    events.touchEnded(0, {5, 5});
    EXPECT_EQ(ended, 0);
    events.touchBegan(1, {5, 5});
    EXPECT_EQ(began, 1);
    EXPECT_EQ(below, 1);  // the second touch is no longer swallowed above it
    Node::collectRemoved();
    EXPECT_TRUE(gone);
}

TEST_F(NodeRemoval, DetachKeepsActionsRemoveDropsThem) {
    Node* moving = root->addChild(std::make_unique<Node>());
    moving->run(moveBy(1.0, {30, 0}));
    std::unique_ptr<Node> held = moving->detachFromParent();
    ASSERT_EQ(held.get(), moving);
    EXPECT_FALSE(moving->isRunning());
    EXPECT_EQ(moving->runningActionCount(), 1u);
    engine::actions().update(kFrame);
    EXPECT_EQ(moving->position().x, 0);  // waits while out of a running tree

    Node* other = root->addChild(std::make_unique<Node>());
    other->addChild(std::move(held));
    engine::actions().update(kFrame);
    EXPECT_NEAR(moving->position().x, 1, 1e-4);

    other->removeAllChildren();
    EXPECT_EQ(moving->runningActionCount(), 0u);
    EXPECT_TRUE(other->children().empty());
}

TEST_F(NodeRemoval, DestroyingANodeThatIsNotRemovedTakesItsActionsAndListeners) {
    bool gone = false;
    auto owned = std::make_unique<Probe>(&gone);
    Probe* node = owned.get();
    root->addChild(std::move(owned));
    node->run(moveBy(1.0, {30, 0}));
    engine::events().addTouchListener(TouchListener{}, node);
    EXPECT_EQ(engine::actions().size(), 1u);
    EXPECT_EQ(engine::events().size(), 1u);
    root.reset();  // the parent's destruction takes the child at once
    EXPECT_TRUE(gone);
    EXPECT_EQ(engine::actions().size(), 0u);
    EXPECT_EQ(engine::events().size(), 0u);
    engine::actions().update(kFrame);  // nothing left that points at the dead node
}

}  // namespace
