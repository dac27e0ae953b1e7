// Touch-screen fingers through the desktop run: SDL finger events, as a tablet's driver sends
// them, go through the window's event loop (SDL's dummy video driver, no display needed) into a
// shop, where an item stays with the finger that took it while a second finger comes and goes.
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graph/scheduler.h"
#include "engine/runner/desktop_run.h"
#include "tests/game/shopping_fixture.h"

namespace {

using namespace engine;
using namespace shoptest;

class DesktopTouchTest : public ShoppingTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("touch", 0, 0, 960, 640, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ShoppingTest::SetUp();
    }
    void TearDown() override {
        ShoppingTest::TearDown();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // An SDL finger event at design point p (SDL's fingers are normalised, from the top left).
    static void finger(Uint32 type, SDL_FingerID id, Vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / 960;
        e.tfinger.y = 1 - p.y / 640;
        SDL_PushEvent(&e);
    }

    // Runs the desktop loop; each frame pushes the next step's events (polled at the next frame)
    // and the last step closes the window.
    Outcome play(std::vector<std::function<void()>> steps) {
        steps.push_back([] {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        std::size_t next = 0;
        feeder_ = running()->addChild(std::make_unique<Node>());
        scheduler().scheduleUpdate(feeder_, [&steps, &next](double) {
            if (next < steps.size()) steps[next++]();
        });
        return runDesktop(window_);
    }

    SDL_Window* window_ = nullptr;
    Node* feeder_ = nullptr;
};

TEST_F(DesktopTouchTest, AnItemStaysWithTheFingerThatTookItWhileAnotherComesAndGoes) {
    open(grocery());
    ASSERT_GT(waitForTurn(1), 0);
    ShoppingScene* scene = shop();
    ASSERT_NE(scene, nullptr);
    const Vec2 start = grocery().items[0].start;
    const Vec2 carried = start + Vec2{0, -60};
    const Vec2 cart = centreOf("intersectDummy");
    bool heldThrough = false;
    Vec2 whileSecond{};
    const std::size_t from = mark();
    const Outcome out = play({
        [&] { finger(SDL_FINGERDOWN, 7, centreOf("btn1")); },
        [&] { finger(SDL_FINGERMOTION, 7, carried); },
        [&] { finger(SDL_FINGERDOWN, 9, carried); },  // a second finger, on the carried item
        [&] { finger(SDL_FINGERMOTION, 9, cart); },
        [&] { finger(SDL_FINGERUP, 9, cart); },
        [&] {
            heldThrough = scene->isHeld(1) && scene->item(1)->runningActionCount() == 0;
            whileSecond = scene->item(1)->position();
            finger(SDL_FINGERMOTION, 7, cart);
        },
        [&] { finger(SDL_FINGERUP, 7, cart); },
        [] {},
    });
    EXPECT_EQ(out.reason, "window");
    EXPECT_TRUE(heldThrough);
    EXPECT_TRUE(near(whileSecond, carried));
    EXPECT_FALSE(scene->isHeld(1));
    EXPECT_FALSE(scene->isEnabled(1));  // dropped by the first finger
    // The two fingers reached the game as two touches of their own.
    std::vector<std::string> touches;
    for (const auto& e : eventsFrom(from, "touch")) {
        touches.push_back(e["phase"].get<std::string>() + " " + e["id"].dump());
    }
    EXPECT_EQ(touches, (std::vector<std::string>{"began 1", "moved 1", "began 2", "moved 2",
                                                 "ended 2", "moved 1", "ended 1"}));
}

}  // namespace
