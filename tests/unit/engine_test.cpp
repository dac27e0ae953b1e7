// The engine object's life: what a new engine starts from, and what goes when it goes.
#include "engine/system/engine.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_engine.h"

#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"

namespace {

using namespace engine;

// Draws as many numbers as `count` from the engine's generator.
std::vector<int> draws(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(Random::uniformInt(0, 1000));
    return out;
}

TEST(FreshEngine, StartsFromWhatANewProcessWouldStartFrom) {
    // The engine of a new process: seed 1, no nodes.
    std::mt19937 generator(1);
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(std::uniform_int_distribution<int>(0, 1000)(generator));

    // Leave everything behind that one engine can: draws made, nodes alive, a removed node that no
    // frame end collected, a seed.
    auto kept = std::make_unique<Node>();
    auto* removed = kept->addChild(std::make_unique<Node>());
    removed->removeFromParent();
    Random::seed(99);
    draws(5);
    ASSERT_EQ(Node::liveCount(), 2u);  // `kept`, and the removed child still waiting

    testsupport::restartEngine();
    EXPECT_EQ(Node::liveCount(), 0u) << "nodes of the last engine counted in the new one";
    EXPECT_EQ(draws(20), expected);
    auto fresh = std::make_unique<Node>();
    EXPECT_EQ(Node::liveCount(), 1u);
    fresh.reset();
    kept.reset();  // made under the engine that went: not counted in this one
    EXPECT_EQ(Node::liveCount(), 0u);
}

TEST(FreshEngine, TeardownHooksRunAfterTheScenesLastFirstWhileTheServicesAreThere) {
    std::vector<std::string> order;
    struct Watched : Layer {
        std::vector<std::string>* order = nullptr;
        ~Watched() override { order->push_back("scene"); }
    };
    auto scene = std::make_unique<Scene>();
    scene->addChild(std::make_unique<Watched>())->order = &order;
    director().runWithScene(std::move(scene));
    auto& engine = testsupport::currentEngine();
    engine.atTeardown([&order] {
        order.push_back("first");
        trace().emit("hook");  // the services are still there
    });
    engine.atTeardown([&order] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    testsupport::endEngine();
    EXPECT_EQ(order, (std::vector<std::string>{"scene", "second", "first"}));
    testsupport::restartEngine();
    testsupport::endEngine();
    EXPECT_EQ(order.size(), 3u) << "a hook ran again for the next engine";
}

}  // namespace
