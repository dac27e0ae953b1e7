/*
 * Drives the engine's director through scene changes with fixed time steps and checks when scenes
 * enter, become ready, exit and are destroyed. Each scene holds one probe layer that writes what
 * happens to it into a record owned by the fixture, so a scene can still be checked after it is
 * gone. A test starts a first scene, asks for another, steps frames by hand, then compares the
 * records with the in-memory trace and the director's own state. The same steps also check
 * actions, queued input, deferred node removal and a stopped clock.
 */
#include "engine/system/director.h"
#include "engine/system/engine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fresh_engine.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/actions.h"
#include "engine/graph/event_dispatcher.h"
#include "engine/graph/scene.h"
#include "engine/graph/scheduler.h"

namespace {

using namespace engine;

// Length of one step in seconds. Half a second is exactly 15 of these, which the frame counts in
// the fade tests rest on.
constexpr double kFrame = 1.0 / 30;

// What a scene's layer saw of its life: the frame of each step, the trace event just before its
// own code ran, and its destruction.
struct Life {
    // Zero is also a real frame number: the first scene enters before any frame has run. Read the
    // flags below to learn whether a step happened at all.
    std::uint64_t enterFrame = 0, readyFrame = 0, exitFrame = 0;
    bool entered = false, ready = false, exited = false, destroyed = false;
    std::string eventBeforeEnter, eventBeforeReady;
};

// Gives the newest trace event as "enter Title", or just its "ev" when it names no scene, and an
// empty string while the trace holds nothing.
std::string lastEvent() {
    const auto& all = engine::trace().events();
    if (all.empty()) return "";
    const auto& e = all.back();
    std::string out = e["ev"].get<std::string>();
    if (e.contains("scene")) out += " " + e["scene"].get<std::string>();
    return out;
}

// Each override writes its record before calling the base class, so the last trace event it sees
// cannot come from the layer's own handling of that step.
class Probe : public Layer {
public:
    Probe(std::string name, Life* life) : name_(std::move(name)), life_(life) {}
    // Writes through the raw pointer during destruction, so the Life must outlive the scene that
    // owns this probe.
    ~Probe() override { life_->destroyed = true; }
    // The view points into name_, so it is valid only as long as this probe lives.
    std::string_view className() const override { return name_; }
    void onEnter() override {
        life_->entered = true;
        life_->enterFrame = engine::director().frameCount();
        life_->eventBeforeEnter = lastEvent();
        Layer::onEnter();
    }
    void onReady() override {
        life_->ready = true;
        life_->readyFrame = engine::director().frameCount();
        life_->eventBeforeReady = lastEvent();
        Layer::onReady();
    }
    void onExit() override {
        life_->exited = true;
        life_->exitFrame = engine::director().frameCount();
        Layer::onExit();
    }

private:
    std::string name_;
    Life* life_;
};

// Builds a scene whose only child is a probe; the director and the trace then report the scene
// under the probe's name. The pointer stored in `layer` does not own the probe and dangles once
// the scene is destroyed.
std::unique_ptr<Scene> sceneOf(const std::string& name, Life* life, Probe** layer = nullptr) {
    auto scene = std::make_unique<Scene>();
    auto probe = std::make_unique<Probe>(name, life);
    if (!probe->init()) return nullptr;
    Probe* raw = scene->addChild(std::move(probe));
    if (layer) *layer = raw;
    return scene;
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        engine::trace().openMemory();
    }
    // The probes' scenes point into the fixture: the engine goes first.
    void TearDown() override { testsupport::endEngine(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::director().frame(kFrame);
    }
    static std::vector<nlohmann::json> events(std::string_view ev) {
        return engine::trace().events(ev);
    }
    // "ev scene" for the scene events, in order: scene (with its target), enter, ready.
    static std::vector<std::string> sceneEvents() {
        std::vector<std::string> out;
        for (const auto& e : engine::trace().events()) {
            if (e["ev"] == "scene") {
                // Cuts the printed fade to three characters: 0.5 prints as "0.500000" and becomes
                // "0.5".
                out.push_back("scene " + e["to"].get<std::string>() + " " +
                              std::to_string(e["fade"].get<double>()).substr(0, 3));
            } else if (e["ev"] == "enter" || e["ev"] == "ready") {
                out.push_back(e["ev"].get<std::string>() + " " + e["scene"].get<std::string>());
            }
        }
        return out;
    }
    // The scenes' records outlive them: the last scene is destroyed only in TearDown.
    Life a, b, c, gone;
};

TEST_F(DirectorTest, FirstSceneEntersAndIsReadyAtOnce) {
    engine::director().runWithScene(sceneOf("Title", &a));
    EXPECT_EQ(sceneEvents(),
              (std::vector<std::string>{"scene Title 0.0", "enter Title", "ready Title"}));
    EXPECT_TRUE(a.entered && a.ready);
    EXPECT_EQ(a.eventBeforeEnter, "enter Title");  // traced before the scene's own code runs
    EXPECT_EQ(a.eventBeforeReady, "ready Title");
    EXPECT_EQ(events("enter")[0]["t"], 0.0);
    ASSERT_NE(engine::director().runningScene(), nullptr);
    EXPECT_EQ(engine::director().runningScene()->className(), "Title");
    EXPECT_FALSE(engine::director().inTransition());

    // A scene without a layer is named after its own kind.
    engine::director().replaceSceneNow(std::make_unique<Scene>());
    // No frame is stepped between the call and these checks, so the switch, including the old
    // scene's exit and destruction, has to be complete when replaceSceneNow returns.
    EXPECT_EQ(events("enter").back()["scene"], "Scene");
    EXPECT_TRUE(a.exited && a.destroyed);
}

TEST_F(DirectorTest, FadeEntersTheFrameAfterTheRequestAndIsReadyHalfASecondLater) {
    // Game code asks for the next scene from anywhere in a frame, or between frames.
    enum class From { betweenFrames, touchHandler, action, update };
    struct Case {
        const char* what;
        From from;
    };
    const Case cases[] = {{"between frames", From::betweenFrames},
                          {"a touch handler", From::touchHandler},
                          {"an action", From::action},
                          {"a scheduled update", From::update}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case puts the frame count back to zero, which the fixed frame
        // numbers below need.
        testsupport::restartEngine();
        engine::trace().openMemory();
        // Cleared only after the restart: Board from the previous case is still running until
        // then, and its probe sets `destroyed` in b as it goes.
        a = {};
        b = {};
        Probe* title = nullptr;
        engine::director().runWithScene(sceneOf("Title", &a, &title));
        std::uint64_t requestFrame = 0;
        double requestTime = -1;
        // Notes the frame and time at the moment of asking, so the same checks serve all four
        // cases: the request falls in frame 2 when made between frames and in frame 3 otherwise.
        auto request = [&] {
            requestFrame = engine::director().frameCount();
            requestTime = engine::director().time();
            engine::director().replaceScene(sceneOf("Board", &b), 0.5f);
        };
        // Each asks in frame 3 (between frames: after frame 2, before frame 3).
        switch (c.from) {
            case From::betweenFrames:
                break;
            case From::touchHandler: {
                TouchListener l;
                l.onBegan = [&](const Touch&) {
                    request();
                    return true;
                };
                engine::events().addTouchListener(std::move(l), title);
                break;
            }
            case From::action:
                // After two frames the action has run 2/30 s, after three 3/30 s, so a delay of
                // 2.5 frames ends in frame 3. The half frame keeps rounding from moving it to a
                // neighbouring frame.
                title->run(sequence(delay(2.5 * kFrame), call(request)));
                break;
            case From::update:
                engine::scheduler().scheduleUpdate(title, [&](double) {
                    // The update runs every frame; without this test it would ask again in each
                    // one.
                    if (engine::director().frameCount() == 3) request();
                });
                break;
        }
        frames(2);
        if (c.from == From::betweenFrames) request();
        // Queued after frame 2, so the handler runs when frame 3 delivers its input.
        if (c.from == From::touchHandler)
            engine::director().queueTouch(TouchPhase::began, 0, {10, 10});
        frames(1);
        const auto requests = events("scene");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1]["to"], "Board");
        EXPECT_EQ(requests[1]["fade"], 0.5);
        EXPECT_NEAR(requests[1]["t"].get<double>(), requestTime, 0.0006);  // when asked

        while (!b.entered && engine::director().frameCount() < 10) frames(1);
        ASSERT_TRUE(b.entered);
        // Between frames: asked at count 2, entered in frame 3. The other cases: asked in frame 3,
        // entered in frame 4.
        EXPECT_EQ(b.enterFrame, requestFrame + 1) << "the switch takes effect at the next frame";
        EXPECT_EQ(b.eventBeforeEnter, "enter Board");
        EXPECT_FALSE(b.ready);
        EXPECT_FALSE(a.exited);

        // Through the fade the old scene stays, running; at its end it exits and is destroyed,
        // in the frame the new one is ready.
        while (!b.ready && engine::director().frameCount() < 40) {
            EXPECT_FALSE(a.exited);
            EXPECT_FALSE(a.destroyed);
            EXPECT_EQ(engine::director().runningScene()->className(), "Title");
            EXPECT_TRUE(engine::director().inTransition());
            frames(1);
        }
        ASSERT_TRUE(b.ready);
        EXPECT_EQ(b.readyFrame - b.enterFrame, 15u);  // 0.5 s on the 1/30 s clock
        EXPECT_EQ(b.eventBeforeReady, "ready Board");
        EXPECT_TRUE(a.exited);
        EXPECT_EQ(a.exitFrame, b.readyFrame);
        EXPECT_TRUE(a.destroyed);
        EXPECT_EQ(engine::director().runningScene()->className(), "Board");
        EXPECT_FALSE(engine::director().inTransition());

        const auto enter = events("enter").back(), ready = events("ready").back();
        // The clock started at zero, so frame n is traced at n * kFrame: entering in frame 3 gives
        // 0.1 s.
        EXPECT_NEAR(enter["t"].get<double>(), (requestFrame + 1) * kFrame, 0.0006);
        EXPECT_NEAR(ready["t"].get<double>() - enter["t"].get<double>(), 0.5, 0.0011);
        EXPECT_EQ(sceneEvents(),
                  (std::vector<std::string>{"scene Title 0.0", "enter Title", "ready Title",
                                            "scene Board 0.5", "enter Board", "ready Board"}));
    }
}

TEST_F(DirectorTest, BothScenesActDuringTheFadeAndTheOldOnesActionsGoWithIt) {
    Probe* title = nullptr;
    Probe* board = nullptr;
    engine::director().runWithScene(sceneOf("Title", &a, &title));
    title->run(moveBy(10.0, {300, 0}));  // 1 unit a frame
    auto next = sceneOf("Board", &b, &board);
    board->run(moveBy(10.0, {0, 300}));  // waits until the scene enters
    frames(1);
    // No fade length is given, so the default applies. Board enters in frame 2 and must be ready
    // by frame 17, 15 frames later.
    engine::director().replaceScene(std::move(next));
    frames(1);  // Board enters at the end of this frame, after the frame's actions
    ASSERT_TRUE(b.entered);
    // Title has moved in both frames. Board entered after the second frame's actions had run, so
    // its own move has not begun.
    EXPECT_NEAR(title->position().x, 2, 1e-3);
    EXPECT_EQ(board->position().y, 0);

    frames(10);  // in the fade
    ASSERT_FALSE(b.ready);
    EXPECT_NEAR(title->position().x, 12, 1e-3);
    EXPECT_NEAR(board->position().y, 10, 1e-3);

    // Counted while both moves are unfinished, so the only change expected at the switch is the
    // loss of Title's.
    const std::size_t before = engine::actions().size();
    frames(5);
    ASSERT_TRUE(b.ready);
    EXPECT_TRUE(a.destroyed);
    EXPECT_EQ(engine::actions().size(), before - 1);  // the title's move went with it
    frames(1);
    // Ten frames, then five, then one: Board's move runs on through the end of the fade without a
    // pause or restart.
    EXPECT_NEAR(board->position().y, 16, 1e-3);
}

TEST_F(DirectorTest, InputIsDroppedDuringTheFadeNotDelayed) {
    engine::director().runWithScene(sceneOf("Title", &a));
    int began = 0, keys = 0;
    TouchListener touch;
    // Counts the touch and returns true at the same time, so every touch that arrives is claimed.
    touch.onBegan = [&](const Touch&) { return ++began > 0; };
    // Registered with a fixed priority and no node, so the listener outlasts Title and can show
    // that input works again under Board.
    engine::events().addTouchListenerFixed(std::move(touch), 1);
    KeyboardListener key;
    key.onKeyReleased = [&](KeyCode) { ++keys; };
    engine::events().addKeyboardListenerFixed(std::move(key), 1);

    engine::director().queueTouch(TouchPhase::began, 0, {10, 10});
    engine::director().queueTouch(TouchPhase::ended, 0, {10, 10});
    frames(1);
    ASSERT_EQ(began, 1);
    ASSERT_EQ(events("touch").size(), 2u);
    EXPECT_EQ(events("touch")[0]["phase"], "began");
    EXPECT_EQ(events("touch")[0]["x"], 10.0);

    engine::director().replaceScene(sceneOf("Board", &b));
    frames(1);
    ASSERT_TRUE(b.entered);
    // Covers 14 of the fade's 15 frames, leaving the last one to be checked by itself below.
    for (int i = 0; i < 14; ++i) {
        engine::director().queueTouch(TouchPhase::began, 1, {20, 20});
        engine::director().queueTouch(TouchPhase::ended, 1, {20, 20});
        engine::director().queueKey(KeyCode::Back);
        frames(1);
    }
    ASSERT_FALSE(b.ready);
    // The frame that ends the fade takes its input before the switch: dropped as well.
    engine::director().queueTouch(TouchPhase::began, 1, {20, 20});
    frames(1);
    ASSERT_TRUE(b.ready);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(keys, 0);
    // Still the two events from before the fade: dropped input does not reach the trace either.
    EXPECT_EQ(events("touch").size(), 2u);
    EXPECT_TRUE(events("key").empty());

    frames(3);  // nothing was held back for later
    EXPECT_EQ(began, 1);
    engine::director().queueTouch(TouchPhase::began, 2, {30, 30});
    engine::director().queueKey(KeyCode::Back);
    frames(1);
    EXPECT_EQ(began, 2);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(events("touch").size(), 3u);
    ASSERT_EQ(events("key").size(), 1u);
    EXPECT_EQ(events("key")[0]["key"], "back");
}

TEST_F(DirectorTest, ASecondRequestBeforeTheFirstEntersReplacesIt) {
    engine::director().runWithScene(sceneOf("Title", &a));
    engine::director().replaceScene(sceneOf("Board", &b));
    engine::director().replaceScene(sceneOf("Shop", &c));
    // Checked before any frame runs: the second request destroys the waiting scene within the
    // call, and that scene never enters.
    EXPECT_TRUE(b.destroyed);
    EXPECT_FALSE(b.entered);
    // One frame for Shop to enter and 15 for the default fade.
    frames(16);
    EXPECT_TRUE(c.ready);
    EXPECT_TRUE(a.destroyed);
    EXPECT_EQ(engine::director().runningScene()->className(), "Shop");
    // A factory whose set-up failed hands over null: nothing happens.
    engine::director().replaceScene(nullptr);
    EXPECT_FALSE(engine::director().inTransition());
}

TEST_F(DirectorTest, NodesRemovedDuringAFrameAreDestroyedAtItsEnd) {
    Probe* title = nullptr;
    engine::director().runWithScene(sceneOf("Title", &a, &title));
    Probe* child = title->addChild(std::make_unique<Probe>("child", &gone));
    bool aliveAfterRemoval = false;
    // The child removes itself from inside its own action, and the lambda goes on running
    // afterwards. That works because removal only detaches the node and leaves its destruction to
    // the end of the frame.
    child->run(call([&] {
        child->removeFromParent();
        aliveAfterRemoval = !gone.destroyed;
    }));
    frames(1);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(gone.exited);
    EXPECT_TRUE(gone.destroyed);
    EXPECT_TRUE(title->children().empty());
}

TEST_F(DirectorTest, ClockAdvancesWithoutFramesWhileStopped) {
    Probe* title = nullptr;
    engine::director().runWithScene(sceneOf("Title", &a, &title));
    title->run(moveBy(1.0, {30, 0}));
    engine::director().stopAnimation();
    EXPECT_FALSE(engine::director().isAnimating());
    // Moves the time only: no frame is counted and no action is stepped.
    engine::director().advanceClock(0.5);
    EXPECT_DOUBLE_EQ(engine::director().time(), 0.5);
    EXPECT_EQ(engine::director().frameCount(), 0u);
    EXPECT_EQ(title->position().x, 0);
    engine::director().startAnimation();
    EXPECT_TRUE(engine::director().isAnimating());
    frames(1);
    // One frame of a 30 units per second move is 1 unit. Had the skipped half second been made up,
    // x would be about 16.
    EXPECT_NEAR(title->position().x, 1, 1e-3);
    EXPECT_NEAR(engine::trace().time(), 0.5 + kFrame, 1e-9);
}

}  // namespace
