// Scene factories and the little physics world.
#include <gtest/gtest.h>

#include "engine/graph/physics.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

using namespace engine;

namespace {

struct GoodLayer : Layer {
    std::string_view className() const override { return "GoodLayer"; }
};

struct FailingLayer : Layer {
    static inline int destroyed = 0;
    ~FailingLayer() override { ++destroyed; }
    bool init() override { return Layer::init() && false; }
};

TEST(SceneFactory, BuildsTheLayerAsTheOnlyChildOrYieldsNull) {
    auto scene = makeScene<GoodLayer>(WithPhysics::no);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(scene->className(), "GoodLayer");
    EXPECT_EQ(scene->physicsWorld(), nullptr);
    EXPECT_EQ(scene->children().front()->contentSize(), (Size{960, 640}));

    const std::size_t live = Node::liveCount();
    FailingLayer::destroyed = 0;
    EXPECT_EQ(makeScene<FailingLayer>(WithPhysics::yes), nullptr);
    EXPECT_EQ(FailingLayer::destroyed, 1);
    EXPECT_EQ(Node::liveCount(), live);  // neither the layer nor the scene is left behind
}

TEST(PhysicsWorld, EdgeBoxesMeetOnlyWhereTheirEdgesTouchAndTheListenerDecides) {
    PhysicsWorld world;
    const EdgeBoxDef screen{
        .box = {{0, 0}, {960, 640}}, .material = {0.1f, 0.5f, 0.5f}, .border = 3};
    world.addEdgeBox(screen);
    // A small box well inside the screen's free space touches none of its edges.
    world.addEdgeBox({.box = {{400, 300}, {50, 50}}, .material = {}, .border = 1});
    EXPECT_EQ(world.step(), 0);

    // One that crosses the left edge does.
    world.addEdgeBox({.box = {{-20, 100}, {40, 40}}, .material = {}, .border = 1});
    int asked = 0;
    world.setContactListener([&](const Contact& c) {
        ++asked;
        EXPECT_NE(c.a, c.b);
        return false;  // rejected, as the game's selection scenes do
    });
    EXPECT_EQ(world.step(), 0);
    EXPECT_EQ(asked, 1);
    world.setContactListener([](const Contact&) { return true; });
    EXPECT_EQ(world.step(), 1);
    EXPECT_FLOAT_EQ(world.bodies().front().def.material.restitution, 0.5f);
}

}  // namespace
