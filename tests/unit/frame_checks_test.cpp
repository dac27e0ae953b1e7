// The engine's checks after every frame of a monkey run: each rule broken by a small scene of its
// own, and the same scenes passing once mended.
#include "engine/runner/frame_checks.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/graph/event_dispatcher.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "tests/support/fresh_engine.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 30;

class NamedLayer : public Layer {
public:
    std::string_view className() const override { return "Probe"; }
};

// A scene with one layer, and a touch listener on it when `answers`; the layer through `layer`.
std::unique_ptr<Scene> sceneWith(bool answers, Layer** layer = nullptr) {
    auto scene = std::make_unique<Scene>();
    Layer* l = scene->addChild(std::make_unique<NamedLayer>());
    if (answers)
        engine::events().addTouchListener({.onBegan = [](const Touch&) { return true; }}, l);
    if (layer) *layer = l;
    return scene;
}

TEST(FrameChecks, ASceneMustAnswerTouchesOnceItHasEntered) {
    engine::director().runWithScene(sceneWith(false));
    engine::director().frame(kFrame);
    FrameChecks checks;
    const auto problem = checks.check(false);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("Probe answers no touch"), std::string::npos) << *problem;

    // After a switch to a scene that listens, all is well, and stays so while it plays.
    engine::director().replaceScene(sceneWith(true), 0.5);
    for (int i = 0; i < 20; ++i) {
        engine::director().frame(kFrame);
        EXPECT_EQ(checks.check(false), std::nullopt) << "frame " << i;
    }
}

TEST(FrameChecks, ASwitchThatDoesNotFinishIsCaught) {
    engine::director().runWithScene(sceneWith(true));
    engine::director().frame(kFrame);
    FrameChecks checks;
    EXPECT_EQ(checks.check(false), std::nullopt);
    engine::director().replaceScene(sceneWith(true), 0.5);
    engine::director().frame(kFrame);
    ASSERT_TRUE(engine::director().inTransition());
    // The checks count the frames they see in a fade: past the fade and a frame, it is stuck.
    std::optional<std::string> problem;
    for (long i = 0; i <= FrameChecks::kMaxFadeFrames && !problem; ++i)
        problem = checks.check(false);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("has not finished"), std::string::npos) << *problem;
    // In the background no frame runs: nothing is held against the scene.
    EXPECT_EQ(checks.check(true), std::nullopt);
}

TEST(FrameChecks, APlacementThatIsNotANumberIsNamed) {
    Layer* layer = nullptr;
    engine::director().runWithScene(sceneWith(true, &layer));
    auto item = std::make_unique<Node>();
    item->setName("apple");
    Node* apple = layer->addChild(std::move(item));
    engine::director().frame(kFrame);
    FrameChecks checks;
    EXPECT_EQ(checks.check(false), std::nullopt);
    for (int field = 0; field < 3; ++field) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        apple->setPosition({field == 0 ? nan : 1.0f, 1});
        apple->setScale(field == 1 ? std::numeric_limits<float>::infinity() : 1.0f);
        apple->setRotation(field == 2 ? nan : 0.0f);
        const auto problem = checks.check(false);
        ASSERT_TRUE(problem.has_value()) << "field " << field;
        EXPECT_NE(problem->find("'apple'"), std::string::npos) << *problem;
    }
}

TEST(FrameChecks, TheGamesOwnCheckRunsLast) {
    engine::director().runWithScene(sceneWith(true));
    engine::director().frame(kFrame);
    FrameChecks checks([]() -> std::optional<std::string> { return "the game's rule"; });
    EXPECT_EQ(checks.check(false), std::optional<std::string>("the game's rule"));
}

}  // namespace
