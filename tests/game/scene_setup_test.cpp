// What every scene's set-up does that no picture shows: the accelerometer switched on with a
// listener that ignores it, a touch listener, and for the physics scenes a world whose contacts the
// selection scenes and cake decorating turn down (the title screen keeps the world's default).
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/physics.h"
#include "engine/graph/scene.h"
#include "engine/graph/scene_registry.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"
#include "tests/game/scene_fixture.h"

namespace {

using namespace engine;

class SceneSetupTest : public gamefix::SceneTest {
protected:
    void configureEngine() override {
        SceneTest::configureEngine();
        registerScenes();
    }
};

TEST_F(SceneSetupTest, EverySceneListensAndThePhysicsScenesHandleContactsAsTheirsShould) {
    enum class World { none, acceptsContacts, rejectsContacts };
    const struct {
        const char* scene;
        World world;
    } cases[] = {
        {"MainMenu", World::acceptsContacts},
        {"GamePlayScenceSelection", World::rejectsContacts},
        {"GamePlayScenceSelectionSecond", World::rejectsContacts},
        {"GamePlaySceneGroceryShopping", World::none},
        {"GamePlaySceneVegnFruitsShopping", World::none},
        {"GamePlaySceneCakeMaking", World::rejectsContacts},
        {"GamePlaySceneCrockeryShopping", World::none},
        {"GamePlaySceneCashierItems", World::none},
    };
    ASSERT_EQ(std::size(cases), engine::sceneRegistry().names().size())
        << "a scene is missing here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        relaunch();
        engine::director().setAccelerometerEnabled(false);
        auto scene = engine::sceneRegistry().create(c.scene);
        ASSERT_NE(scene, nullptr);
        PhysicsWorld* world = scene->physicsWorld();
        runFirst(std::move(scene));
        frames(1);
        EXPECT_TRUE(engine::director().accelerometerEnabled());
        EXPECT_GT(engine::events().receiving(ListenerKind::Acceleration), 0u);
        EXPECT_GT(engine::events().receiving(ListenerKind::Touch), 0u);
        // An acceleration sample reaches the scene and changes nothing.
        const std::size_t from = mark();
        engine::director().queueAcceleration({.x = 0.5, .y = -0.5, .z = 1, .timestamp = 1});
        frames(1);
        EXPECT_EQ(briefsFrom(from), std::vector<std::string>{}) << "the accelerometer is ignored";

        ASSERT_EQ(world != nullptr, c.world != World::none);
        if (!world) continue;
        // Two bodies laid on each other: a contact the world's listener judges.
        const EdgeBoxDef box{.box = {{100, 100}, {200, 200}}, .material = {}, .border = 3};
        world->addEdgeBox(box);
        world->addEdgeBox(box);
        EXPECT_EQ(world->step() == 0, c.world == World::rejectsContacts);
    }
}

}  // namespace
