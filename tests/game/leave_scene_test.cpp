// Leaving a scene: the steps each kind of button asks for, in their one order, the new scene built
// only once the old listeners are gone, and a target outside the game leaving everything as it was.
#include "common/scene_switch.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keys.h"
#include "engine/graph/actions.h"
#include "engine/graph/scene_registry.h"
#include "engine/platform/kv_store.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

// The scene left for: its layer listens to touches from the moment it is built.
class Target : public Layer {
public:
    static constexpr std::string_view kClassName = "Target";
    std::string_view className() const override { return kClassName; }
    bool init() override {
        if (!Layer::init()) return false;
        engine::events().addTouchListener({.onBegan = [](const Touch&) { return true; }}, this);
        return true;
    }
    static std::unique_ptr<Scene> createScene() { return makeScene<Target>(WithPhysics::no); }
};

class LeaveSceneTest : public gamefix::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        auto scene = std::make_unique<Scene>();
        layer = scene->addChild(std::make_unique<Layer>());
        layer->init();
        runFirst(std::move(scene));
        engine::sceneRegistry().add<Target>();
    }
    // What the old scene has going: a pending step of its own and a listener.
    void busyScene() {
        pendingStepRan = false;
        layer->run(sequence(delay(0.2), call([this] { pendingStepRan = true; })));
        engine::events().addKeyboardListener({}, layer);
        engine::trace().clear();
    }
    Layer* layer = nullptr;
    bool pendingStepRan = false;
};

TEST_F(LeaveSceneTest, EachButtonTakesItsStepsInTheOneOrder) {
    const std::string tap = "sounds/selection.mp3";
    struct Case {
        const char* name;
        Leaving how;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"a shop's or the cashier's button",
         {.to = "Target", .stopActions = true},
         {"stop_effects", "scene Target 0.5"}},
        {"a board, the play button, the first girl",
         {.to = "Target", .lockOff = TouchLockOff::afterEffects, .sound = tap.c_str()},
         {"stop_effects", "store touchState=false", "effect " + tap, "scene Target 0.5"}},
        {"a home button of the menus or the cake",
         {.to = "Target",
          .lockOff = TouchLockOff::first,
          .stopActions = true,
          .sound = tap.c_str(),
          .beforeSwitch = [] { engine::store().setInt(keys::HandPointerPosition, 1); }},
         {"store touchState=false", "stop_effects", "effect " + tap, "store HandPointerPosition=1",
          "scene Target 0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        busyScene();
        ASSERT_TRUE(leaveScene(*layer, c.how));
        EXPECT_EQ(briefsFrom(0), c.steps);
        // Only the new scene's own listener is left.
        EXPECT_EQ(engine::events().size(), 1u);
        frames(8);  // the old scene still fades out
        EXPECT_EQ(pendingStepRan, !c.how.stopActions);
        frames(23);
        EXPECT_EQ(runningName(), "Target");
        layer = static_cast<Layer*>(running()->children().front().get());
    }
}

TEST_F(LeaveSceneTest, ATargetOutsideTheGameLeavesTheSceneAsItWas) {
    busyScene();
    const std::size_t listeners = engine::events().size();
    EXPECT_FALSE(leaveScene(*layer, {.to = "NotInTheGame",
                                     .lockOff = TouchLockOff::first,
                                     .stopActions = true,
                                     .sound = "sounds/selection.mp3"}));
    EXPECT_EQ(briefsFrom(0, {}), std::vector<std::string>{"log"});
    EXPECT_NE(allEvents()[0]["msg"].get<std::string>().find("NotInTheGame"), std::string::npos);
    EXPECT_EQ(engine::events().size(), listeners);
    frames(8);
    EXPECT_TRUE(pendingStepRan);
}

}  // namespace
