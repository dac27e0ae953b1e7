/*
 * Drives Timeline objects through the engine's shared action updates in fixed 1/30 s steps, then
 * checks the playhead, the properties written to nodes, and the traced events and log lines. The
 * fixture builds a running tree of a sprite and a child node. Its helpers hand a timeline to a
 * node, step the clock and read the log back from the in-memory trace. Many tests use a track
 * whose x position is ten times the frame, so a node's position shows which frame was applied. The
 * loading tests read documents from the layouts folder or write small broken ones, and expect
 * defaults, surviving parts and a single log line. Actions, textures, search paths and the trace
 * are shared by the whole process, so setup and teardown have to reset them around each test.
 */
#include "engine/content/timeline.h"
#include "engine/system/engine.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/layout.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/sprite.h"
#include "engine/render/texture.h"
#include "engine/system/director.h"
#include "test_images.h"

namespace {

using namespace engine;

const std::string kLayouts = std::string(MINIMART_TEST_DATA) + "/layouts";
constexpr float kFloatDt = 1.0f / 30;   // a frame as a float, widened on the way in
constexpr double kDoubleDt = 1.0 / 30;  // a frame as the headless runner passes it

// The value parameter has the type of the variant inside Keyframe, so the argument's own type
// picks the alternative. Callers therefore write 0.0f, true or std::string("one.png") in full,
// matching the property the track drives.
Keyframe key(int frame, decltype(Keyframe::value) value,
             Interpolation interpolation = Interpolation::linear) {
    return Keyframe{frame, std::move(value), interpolation};
}

// x = 10 * frame on node `a`, so that its position tells the frame the timeline is on.
Track ruler() {
    // Two linear keys give 10 units per frame: frame 7 puts x at 70. Frames past 1000 would hold
    // at 10000 and no longer tell the frame, so the tests stay within that range.
    return Track{"a", TrackProperty::position, {key(0, Vec2{0, 0}), key(1000, Vec2{10000, 0})}};
}

// A running root with a sprite "a" and, below it, a node "b" (found depth first). Images are
// real PNGs in a private resource root.
class TimelineTest : public ::testing::Test {
protected:
    // The order matters. The trace is opened in memory first so that events can be read back, and
    // cached textures are dropped so that the names load again from this test's folder. The images
    // are written before the sprite asks for one, and onEnter comes last because a timeline on a
    // node that is not running stands still.
    void SetUp() override {
        setLogQuiet(true);
        engine::trace().openMemory();
        engine::textures().removeAll();
        engine::files().addSearchPath(kLayouts);
        testimg::writeQuadrants(dir / "one.png", 10, 10);
        testimg::writeQuadrants(dir / "two.png", 20, 30);
        root = std::make_unique<Node>();
        root->setName("root");
        a = root->addChild(std::make_unique<Sprite>("one.png"), 0, "a");
        b = a->addChild(std::make_unique<Node>(), 0, "b");
        root->onEnter();
    }
    // The tree goes first, while textures and trace are still in place. Destroying a node also
    // takes its timelines out of the shared actions, so the next test starts with none of these.
    void TearDown() override {
        root.reset();
        engine::files().clearSearchPaths();  // the image folder puts back the ones from before
        engine::textures().removeAll();
        engine::trace().close();
        setLogQuiet(false);
    }
    // Runs a timeline of `tracks` with one animation "go" of frames start..end on `node`.
    static Timeline* run(Node& node, std::vector<Track> tracks, float fps = 30, int start = 0,
                         int end = 30) {
        // Frames count from 0 and the end frame is included, so an animation 0..30 needs 31
        // frames.
        TimelineData d{.file = "scene.csb", .fps = fps, .frameCount = end + 1};
        d.animations = {{"go", start, end}};
        d.tracks = std::move(tracks);
        // Ownership moves into the call and the returned pointer only borrows. It dangles once the
        // node's actions are stopped or the node is destroyed, which is why the looped tests fetch
        // a new one for each case.
        return runTimeline(node, std::make_unique<Timeline>(std::move(d)));
    }
    // Makes n separate updates rather than one of n * dt, so rounding adds up as it does in a
    // running game. The default step is the widened float.
    static void frames(int n, double dt = kFloatDt) {
        for (int i = 0; i < n; ++i) engine::actions().update(dt);
    }
    // Log lines arrive as "log" events of the trace, so clearing the trace also resets this list.
    // Tests that count lines from a given point clear it first.
    static std::vector<std::string> logs() {
        std::vector<std::string> out;
        for (const auto& e : engine::trace().events("log")) out.push_back(e["msg"]);
        return out;
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
    }

    // Constructed before SetUp and destroyed after TearDown, so the folder is there for the whole
    // test and its restoring of search paths comes after they are cleared.
    testimg::ImageDir dir{"timeline_test"};
    std::unique_ptr<Node> root;
    // Both pointers borrow from the tree under root, with b owned by a. Removing a and collecting
    // it leaves both dangling.
    Sprite* a = nullptr;
    Node* b = nullptr;
};

// ---- time ----

TEST_F(TimelineTest, PlayingOnceEndsExactlyOnTheLastFrameOnTime) {
    // The step count is the range divided by fps / 30, rounded up. At 24 fps a step is 0.8 frame,
    // so 0..10 stands at 9.6 after 12 steps and ends on the 13th; at 60 fps, 10..100 takes 90 / 2
    // = 45.
    struct Case {
        float fps;
        int start, end;
        int steps;  // frames of the 1/30 s clock until the end is reached
    };
    const Case cases[] = {
        {30, 0, 30, 30}, {24, 0, 24, 30}, {24, 6, 30, 30}, {60, 10, 100, 45},
        {24, 0, 10, 13}, {3, 0, 1, 10},  // ten steps of 0.1 frame sum to a hair below 1 in double
    };
    // The float step widens to slightly more than 1/30, while sums of the double step can fall
    // slightly short. Running each case with both covers an end reached from either side of the
    // exact value.
    for (const double dt : {static_cast<double>(kFloatDt), kDoubleDt}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.fps << " fps, " << c.start << ".." << c.end << ", dt " << dt);
            // Drops the timeline of the case before. Left running, it would write to the same
            // sprite as the new one.
            root->stopActions();
            Timeline* tl = run(*root, {ruler()}, c.fps, c.start, c.end);
            tl->play("go", false);
            EXPECT_EQ(tl->framePosition(), c.start);  // the first frame is applied at once
            EXPECT_NEAR(a->position().x, 10 * c.start, 1e-3);
            frames(c.steps - 1, dt);
            EXPECT_TRUE(tl->isPlaying());
            // One step before the end the position is still plain elapsed time: for 24 fps over
            // 0..10 that is 12 * 24 / 30 = 9.6. This catches an end that comes a step early.
            EXPECT_NEAR(tl->framePosition(), c.start + (c.steps - 1) * c.fps / 30.0, 1e-4);
            EXPECT_LT(tl->framePosition(), c.end);
            frames(1, dt);
            EXPECT_FALSE(tl->isPlaying());
            // Compared exactly, not nearly. Thirteen steps of 0.8 make 10.4, which has to be cut
            // to 10, and ten steps of 0.1 that sum to just under 1 have to count as having
            // arrived.
            EXPECT_EQ(tl->framePosition(), c.end);
            EXPECT_EQ(tl->currentFrame(), c.end);
            EXPECT_NEAR(a->position().x, 10 * c.end, 1e-3);
            frames(20, dt);
            EXPECT_EQ(tl->framePosition(), c.end);  // it stays there
        }
    }
}

TEST_F(TimelineTest, LoopingWrapsToTheStartKeepingTheLeftover) {
    struct Case {
        float fps;
        int start, end;
        int steps;
        double frame;  // where it is then
    };
    // The expected frame is start plus the travelled frames modulo the length. For 24 fps over
    // 0..10, 302 steps travel 241.6 frames, which is 24 whole turns and 1.6 over. For 10..20 at 30
    // fps, 15 steps go 5 past the end and land on 15.
    const Case cases[] = {
        {30, 0, 30, 45, 15},  {24, 0, 10, 13, 0.4},   {24, 0, 10, 302, 1.6},  // 241.6 frames
        {30, 10, 20, 15, 15}, {30, 10, 20, 3000, 10}, {24, 5, 5, 7, 5},       // a single frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.start << ".." << c.end << ", "
                                        << c.steps << " steps");
        root->stopActions();
        Timeline* tl = run(*root, {ruler()}, c.fps, c.start, c.end);
        tl->play("go", true);
        frames(c.steps);
        EXPECT_TRUE(tl->isPlaying());
        const double at = tl->framePosition();
        // The end of one turn and the start of the next are the same moment: compare on the loop.
        const double length = c.end - c.start;
        // A range of one frame has length 0, and fmod by zero gives NaN, so the plain difference
        // is taken there. The two range checks below then pin the position to that frame.
        const double off = length > 0 ? std::fmod(std::fabs(at - c.frame), length) : at - c.frame;
        // Measures the shorter way round the loop. If 10 is expected and the playhead is at
        // 19.9999, off is 9.9999 but length - off is 0.0001, so rounding at the seam does not fail
        // the test.
        EXPECT_LT(std::min(std::fabs(off), length - off), 1e-3) << at;
        EXPECT_GE(at, c.start);
        EXPECT_LE(at, c.end);
        // The tolerance is ten times that of the frame because the track turns one frame into 10
        // units.
        EXPECT_NEAR(a->position().x, 10 * at, 1e-2);
    }
}

// ---- values ----

TEST_F(TimelineTest, EachInterpolationShapesTheWayToTheNextKey) {
    struct Case {
        Interpolation interpolation;
        int frame;        // of a key at 0 and the next at 10
        double fraction;  // of the way
    };
    // With t as the frame over 10, cubicIn at 0.5 is 0.5^3 = 0.125 and cubicOut mirrors it to
    // 0.875. cubicInOut at 0.2 is 4 * 0.2^3 = 0.032, and at 0.7 it is 1 - 4 * 0.3^3 = 0.892.
    // backInOut leaves 0..1 on both sides: its values at 2 and 8 add up to 1.
    const Case cases[] = {
        {Interpolation::step, 5, 0},
        {Interpolation::step, 9, 0},
        {Interpolation::linear, 5, 0.5},
        {Interpolation::linear, 2, 0.2},
        {Interpolation::cubicIn, 5, 0.125},
        {Interpolation::cubicOut, 5, 0.875},
        {Interpolation::cubicInOut, 2, 0.032},
        {Interpolation::cubicInOut, 7, 0.892},
        {Interpolation::backInOut, 2, -0.0925557},
        {Interpolation::backInOut, 8, 1.0925557},
        {Interpolation::backInOut, 5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.interpolation) << " at " << c.frame);
        root->stopActions();
        Timeline* tl = run(
            *root,
            {Track{"a",
                   TrackProperty::position,
                   {key(0, Vec2{0, 0}, c.interpolation), key(10, Vec2{100, -100})}},
             Track{"a", TrackProperty::rotation, {key(0, 0.0f, c.interpolation), key(10, 90.0f)}}});
        // Going to a frame writes the values at once, so no update is needed before the checks.
        tl->gotoFrameAndPause(c.frame);
        // Position and rotation follow the curve outside their two keys: backInOut at frame 2
        // gives x = -9.25557. Opacity, tested separately, is limited instead.
        EXPECT_NEAR(a->position().x, 100 * c.fraction, 1e-3);
        EXPECT_NEAR(a->position().y, -100 * c.fraction, 1e-3);
        EXPECT_NEAR(a->rotation(), 90 * c.fraction, 1e-3);
    }
}

TEST_F(TimelineTest, EachSegmentUsesItsOwnKeyAndTheEndsHold) {
    // The interpolation stored on a key shapes the segment that starts there. Key 4 is linear, so
    // frame 7 is halfway to key 10: (1 + 4) / 2 = 2.5 and (1 + 7) / 2 = 4. Key 10 steps, so (4, 7)
    // holds through frame 19 and (2, 2) appears at 20.
    Timeline* tl = run(
        *root,
        {Track{"a",
               TrackProperty::scale,
               {key(4, Vec2{1, 1}), key(10, Vec2{4, 7}, Interpolation::step), key(20, Vec2{2, 2})}},
         Track{"a",
               TrackProperty::opacity,
               {key(0, 0.0f, Interpolation::backInOut), key(10, 1.0f)}}});
    struct Case {
        int frame;
        Vec2 scale;
    };
    // -3 and 0 come before the first scale key and 99 after the last one. Both ends hold the
    // nearest key's value instead of extrapolating.
    for (const Case c : {Case{-3, {1, 1}}, Case{0, {1, 1}}, Case{7, {2.5f, 4}}, Case{10, {4, 7}},
                         Case{15, {4, 7}}, Case{19, {4, 7}}, Case{20, {2, 2}}, Case{99, {2, 2}}}) {
        SCOPED_TRACE(c.frame);
        tl->gotoFrameAndPause(c.frame);
        EXPECT_NEAR(a->scaleX(), c.scale.x, 1e-4);
        EXPECT_NEAR(a->scaleY(), c.scale.y, 1e-4);
        // Frame 7 is the case that falls inside the opacity segment. There backInOut has already
        // passed its target, so the raw value would lie above 1.
        EXPECT_GE(a->opacity(), 0);  // an overshooting curve stays within 0..1
        EXPECT_LE(a->opacity(), 1);
    }
}

TEST_F(TimelineTest, VisibilityAndImageAlwaysStep) {
    // These keys are linear by default, yet booleans and names have nothing in between. At frame
    // 9, nine tenths of the way, the first key's values must still stand, and the content size
    // follows the image when it swaps at 10.
    Timeline* tl =
        run(*root, {Track{"a", TrackProperty::visible, {key(0, true), key(10, false)}},
                    Track{"a",
                          TrackProperty::image,
                          {key(0, std::string("one.png")), key(10, std::string("two.png"))}}});
    tl->gotoFrameAndPause(9);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->imageName(), "one.png");
    EXPECT_EQ(a->contentSize(), (Size{10, 10}));
    tl->gotoFrameAndPause(10);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->imageName(), "two.png");
    EXPECT_EQ(a->contentSize(), (Size{20, 30}));
    EXPECT_TRUE(engine::trace().events("visible").empty());  // engine code: quiet
    EXPECT_TRUE(engine::trace().events("move").empty());
}

TEST_F(TimelineTest, AnImageIsSetOnlyWhenItChanges) {
    // A missing image logs each time it is asked for: playing must not ask every frame.
    Timeline* tl =
        run(*root, {Track{"a", TrackProperty::image, {key(0, std::string("gone.png"))}}});
    tl->play("go", false);
    // Runs ten steps past the 30 the animation needs, so the count covers the playing frames, the
    // end and the time after it.
    frames(40);
    EXPECT_EQ(logs().size(), 1u);
    EXPECT_EQ(a->imageName(), "gone.png");
}

TEST_F(TimelineTest, GoingToAFrameAppliesEveryTrackAtOnceAndTraces) {
    const std::unique_ptr<Node> idle = std::make_unique<Node>();  // not running
    Node* x = idle->addChild(std::make_unique<Node>(), 0, "x");
    Node* y = x->addChild(std::make_unique<Node>(), 0, "y");  // below x: found depth first
    // An empty node name means the node the timeline runs on, here idle itself. No node is called
    // "ghost", and that track must not keep the one after it from being applied.
    Timeline* tl = run(
        *idle, {Track{"x", TrackProperty::position, {key(0, Vec2{0, 0}), key(20, Vec2{20, 40})}},
                Track{"y", TrackProperty::scale, {key(0, Vec2{1, 1}), key(20, Vec2{3, 3})}},
                Track{"", TrackProperty::rotation, {key(0, 0.0f), key(20, 60.0f)}},
                Track{"ghost", TrackProperty::opacity, {key(0, 0.0f)}},
                Track{"x", TrackProperty::opacity, {key(0, 1.0f), key(20, 0.0f)}}});
    tl->gotoFrameAndPause(10);
    EXPECT_EQ(x->position(), (Vec2{10, 20}));
    EXPECT_FLOAT_EQ(y->scaleX(), 2);
    EXPECT_FLOAT_EQ(idle->rotation(), 30);
    EXPECT_FLOAT_EQ(x->opacity(), 0.5f);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_EQ(tl->currentFrame(), 10);
    const auto evs = engine::trace().events("frame");
    // One event for the whole jump, however many tracks it wrote.
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0]["timeline"], "scene.csb");
    EXPECT_EQ(evs[0]["frame"], 10);
    EXPECT_TRUE(logs().empty());  // the missing node is skipped quietly

    // Paused, it stays put once its node runs; going to a frame while playing stops it.
    idle->onEnter();
    frames(10);
    EXPECT_EQ(x->position(), (Vec2{10, 20}));
    // Playing starts again from frame 0 and reaches 3 before the jump back to 2. There x is 20 * 2
    // / 20 = 2 and y is 40 * 2 / 20 = 4, and ten more updates must not change them.
    tl->play("go", false);
    frames(3);
    tl->gotoFrameAndPause(2);
    frames(10);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_EQ(x->position(), (Vec2{2, 4}));
    idle->onExit();
}

TEST_F(TimelineTest, AFramePutBeforeTheTimelineRunsIsAppliedWhenItStarts) {
    TimelineData d{.file = "scene.csb"};
    d.tracks = {ruler()};
    auto tl = std::make_unique<Timeline>(std::move(d));
    // The frame is remembered although no tree exists to write to. runTimeline then applies it
    // without waiting for an update, so x is already 7 * 10 = 70 at the check.
    tl->gotoFrameAndPause(7);  // no node yet: nothing to apply, nothing breaks
    runTimeline(*root, std::move(tl));
    EXPECT_NEAR(a->position().x, 70, 1e-3);
    // A null timeline is accepted and gives null back, so a caller has to check the result before
    // using it.
    EXPECT_EQ(runTimeline(*root, nullptr), nullptr);
}

// ---- animations ----

TEST_F(TimelineTest, PlayTracesStartsAtTheFirstFrameAndReplacesTheOneThatRan) {
    TimelineData d{.file = "menu.csb", .fps = 30, .frameCount = 40};
    d.animations = {{"in", 0, 10}, {"out", 20, 30}};
    d.tracks = {ruler()};
    Timeline* tl = runTimeline(*root, std::make_unique<Timeline>(std::move(d)));
    tl->play("in", true);
    frames(5);
    tl->play("out", false);
    EXPECT_EQ(tl->framePosition(), 20);
    EXPECT_NEAR(a->position().x, 200, 1e-3);  // applied before any frame passes
    // "out" needs 10 steps at one frame each. The other 50 would show a loop flag carried over
    // from "in".
    frames(60);
    EXPECT_FALSE(tl->isPlaying());  // once: the loop of "in" is over too
    EXPECT_EQ(tl->framePosition(), 30);
    ASSERT_TRUE(tl->currentAnimation());
    EXPECT_EQ(tl->currentAnimation()->name, "out");

    const auto evs = engine::trace().events("anim");
    // One event for each call to play. Reaching the end of "out" adds none.
    ASSERT_EQ(evs.size(), 2u);
    // Compares the whole object, so an added or missing field fails too.
    EXPECT_EQ(
        evs[0],
        (nlohmann::json{
            {"t", 0.0}, {"ev", "anim"}, {"timeline", "menu.csb"}, {"name", "in"}, {"loop", true}}));
    EXPECT_EQ(evs[1]["name"], "out");
    EXPECT_EQ(evs[1]["loop"], false);
}

TEST_F(TimelineTest, PlayingMovesOnlyWhatItsRangeKeys) {
    // "a" is keyed only in "move" (20..30), "b" across "pulse" (0..10) and beyond; going to a
    // frame still sets both.
    TimelineData d{.file = "shop.csb", .fps = 30, .frameCount = 31};
    d.animations = {{"pulse", 0, 10}, {"move", 20, 30}, {"between", 12, 18}};
    // The track of "a" spans frames 19..30, clear of both "pulse" and "between". The step on key
    // 19 keeps (5, 5) until frame 20 itself, so "move" starts exactly at (100, 0).
    d.tracks = {Track{"a",
                      TrackProperty::position,
                      {key(19, Vec2{5, 5}, Interpolation::step), key(20, Vec2{100, 0}),
                       key(30, Vec2{200, 0})}},
                Track{"b", TrackProperty::scale, {key(0, Vec2{1, 1}), key(25, Vec2{6, 6})}}};
    Timeline* tl = runTimeline(*root, std::make_unique<Timeline>(std::move(d)));
    tl->gotoFrameAndPause(5);
    EXPECT_EQ(a->position(), (Vec2{5, 5}));  // held before its first key

    a->placeAt({400, 300});  // a finger has it
    tl->play("pulse", true);
    // Fifteen steps take the ten-frame loop round once and on to frame 5, which shows that
    // wrapping does not write "a" either.
    frames(15);
    EXPECT_EQ(a->position(), (Vec2{400, 300}));
    EXPECT_GT(b->scaleX(), 1);
    tl->play("between", false);  // "b" is keyed on both sides of it: still applied
    frames(3);
    // Three steps from 12 reach frame 15, where the scale is 1 + 5 * 15 / 25 = 4. "b" has no key
    // within 12..18, but its keys at 0 and 25 enclose that range.
    EXPECT_NEAR(b->scaleX(), 1 + 5 * 15 / 25.0f, 1e-3);
    EXPECT_EQ(a->position(), (Vec2{400, 300}));
    tl->play("move", false);
    EXPECT_EQ(a->position(), (Vec2{100, 0}));
    // Two steps more than the range needs, so the last key's value is reached and held exactly.
    frames(12);
    EXPECT_EQ(a->position(), (Vec2{200, 0}));
}

TEST_F(TimelineTest, AnUnknownAnimationLogsAndChangesNothing) {
    Timeline* tl = run(*root, {ruler()});
    tl->play("go", true);
    frames(4);
    const double at = tl->framePosition();
    // Removes the "anim" event left by playing "go", so that the emptiness check below concerns
    // the failed call alone.
    engine::trace().clear();
    tl->play("nope", false);
    EXPECT_EQ(tl->framePosition(), at);
    EXPECT_TRUE(tl->isPlaying());
    EXPECT_EQ(tl->currentAnimation()->name, "go");
    EXPECT_TRUE(engine::trace().events("anim").empty());
    const std::vector<std::string> lines = logs();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("scene.csb"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nope"), std::string::npos) << lines[0];
}

// ---- a timeline is an action of its node ----

// A track's node is the one its name finds at that frame: while the timeline runs, its node is
// renamed, another takes the name, it is taken out (and destroyed), a new one comes.
TEST_F(TimelineTest, TracksFollowTheTreeAsItChanges) {
    // The range of 1000 frames keeps the timeline from ending during the test. Its frame advances
    // by one with each update whether or not a node is found, so the expected x is always ten
    // times the updates so far.
    Timeline* tl = run(*root, {ruler()}, 30, 0, 1000);
    tl->play("go", false);
    frames(1);
    EXPECT_NEAR(a->position().x, 10, 1e-3);
    a->setName("renamed");
    frames(1);
    EXPECT_NEAR(a->position().x, 10, 1e-3);  // no longer "a": left where it was
    b->setName("a");                         // found now, below the renamed node
    frames(1);
    EXPECT_NEAR(b->position().x, 30, 1e-3);
    a->setName("a");  // depth first: the parent comes before its child again
    frames(1);
    EXPECT_NEAR(a->position().x, 40, 1e-3);
    EXPECT_NEAR(b->position().x, 30, 1e-3);
    // Removal only detaches the node; collectRemoved is what destroys it. After that a and b must
    // not be used, and the update that follows runs with no node of that name in the tree.
    a->removeFromParent();
    Node::collectRemoved();  // destroyed, b with it
    frames(1);
    auto* late = root->addChild(std::make_unique<Node>(), 0, "a");
    // This is the sixth update, so the newcomer goes straight to 60: the frame passed without a
    // target was counted too.
    frames(1);
    EXPECT_NEAR(late->position().x, 60, 1e-3);
}

TEST_F(TimelineTest, WaitsWhileItsNodeIsNotRunningAndGoesWithIt) {
    auto owner = std::make_unique<Node>();
    Node* target = owner->addChild(std::make_unique<Node>(), 0, "a");
    Timeline* tl = run(*owner, {ruler()});
    tl->play("go", false);
    frames(10);
    // Updates made before the node runs are not saved up. After onEnter, ten steps give frame 10
    // and x = 100, not 200.
    EXPECT_EQ(tl->framePosition(), 0);
    owner->onEnter();
    frames(10);
    EXPECT_NEAR(target->position().x, 100, 1e-3);

    // Its tracked node leaving the tree is skipped; the timeline itself goes with its own node.
    target->removeFromParent();
    Node::collectRemoved();
    frames(5);
    EXPECT_EQ(engine::actions().countFor(owner.get()), 1u);
    // Destroying the node removes its timeline from the shared actions, so tl dangles from here
    // on. The updates after it check that nothing still reaches for the freed node.
    owner.reset();
    EXPECT_EQ(engine::actions().size(), 0u);
    frames(5);
}

// ---- loading ----

TEST_F(TimelineTest, LoadsTheTimelineOfADocumentAndRunsItOnItsTree) {
    const TimelineData d = loadTimelineData("anim.csb");
    EXPECT_EQ(d.file, "anim.csb");
    EXPECT_EQ(d.fps, 24);
    EXPECT_EQ(d.frameCount, 40);
    ASSERT_EQ(d.animations.size(), 2u);
    EXPECT_EQ(d.animations[1].name, "out");
    EXPECT_EQ(d.animations[1].start, 20);
    EXPECT_EQ(d.animations[1].end, 35);
    ASSERT_EQ(d.tracks.size(), 4u);
    const Track& scale = d.tracks[0];
    EXPECT_EQ(scale.node, "star");
    EXPECT_EQ(scale.property, TrackProperty::scale);
    std::vector<int> keyFrames;
    std::vector<Interpolation> interps;
    for (const Keyframe& k : scale.keys) {
        keyFrames.push_back(k.frame);
        interps.push_back(k.interpolation);
    }
    // Keys are checked in frame order, with each interpolation at the same index as its key.
    EXPECT_EQ(keyFrames, (std::vector<int>{0, 15, 20, 35}));
    EXPECT_EQ(interps, (std::vector<Interpolation>{Interpolation::backInOut, Interpolation::step,
                                                   Interpolation::cubicIn, Interpolation::linear}));
    EXPECT_EQ(std::get<Vec2>(scale.keys[1].value), (Vec2{1, 1}));  // a number scales both axes
    EXPECT_EQ(d.tracks[2].node, "");
    EXPECT_EQ(std::get<std::string>(d.tracks[3].keys[1].value), "two.png");
    EXPECT_TRUE(logs().empty());

    // The tree and its timeline are loaded by separate calls on the same document and joined by
    // runTimeline. The tree is not entered here, since going to a frame does not need a running
    // node.
    const std::unique_ptr<Node> tree = loadLayout("anim.csb");
    Timeline* tl = runTimeline(*tree, loadTimeline("anim.csb"));
    tl->gotoFrameAndPause(20);
    auto* star = dynamic_cast<Sprite*>(tree->findByName("star"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->scaleX(), 1);
    EXPECT_EQ(star->imageName(), "two.png");
    EXPECT_EQ(tree->rotation(), 90);
    EXPECT_EQ(engine::trace().events("frame")[0]["timeline"], "anim.csb");
}

TEST_F(TimelineTest, MissingTimelinesAreEmptyAndHarmless) {
    // A document without a timeline is a normal case: empty data and no log line. A document that
    // is not there also gives empty data, but logs once with its name.
    const TimelineData none = loadTimelineData("title.csb");  // a tree without animation
    EXPECT_TRUE(none.animations.empty());
    EXPECT_EQ(none.frameCount, 0);
    EXPECT_TRUE(logs().empty());

    // The result is an empty timeline and not null, so it can be passed to runTimeline and sent to
    // a frame like one with tracks.
    std::unique_ptr<Timeline> missing = loadTimeline("missing.csb");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->data().frameCount, 0);
    EXPECT_TRUE(missing->data().tracks.empty());
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("missing.csb"), std::string::npos);
    Timeline* tl = runTimeline(*root, std::move(missing));
    tl->gotoFrameAndPause(3);
    frames(3);
    EXPECT_EQ(a->position(), (Vec2{0, 0}));
}

TEST_F(TimelineTest, BadTimelinePartsLogOneLineAndTheRestLoads) {
    // Each checker gets the loaded data and states what must survive the broken part. An ASSERT
    // inside one returns from the checker alone, so the log checks of that case still run.
    const auto nothing = [](const TimelineData& d) {
        EXPECT_TRUE(d.animations.empty());
        EXPECT_TRUE(d.tracks.empty());
        EXPECT_EQ(d.frameCount, 0);
    };
    const auto animations = [](std::vector<std::string> names) {
        return [names](const TimelineData& d) {
            std::vector<std::string> got;
            for (const Animation& a : d.animations) got.push_back(a.name);
            EXPECT_EQ(got, names);
        };
    };
    // The size is asserted first because tracks[0] is read next. Expected frames are in ascending
    // order even where the document is not: keys written as 8, one without a frame, then 2 load as
    // 2, 8.
    const auto keyFrames = [](std::vector<int> frames) {
        return [frames](const TimelineData& d) {
            ASSERT_EQ(d.tracks.size(), 1u);
            std::vector<int> got;
            for (const Keyframe& k : d.tracks[0].keys) got.push_back(k.frame);
            EXPECT_EQ(got, frames);
        };
    };
    const auto oneTrack = [](const TimelineData& d) {
        ASSERT_EQ(d.tracks.size(), 1u);
        EXPECT_EQ(d.tracks[0].node, "good");
    };
    const char* good =
        R"({"node": "good", "property": "opacity", "keys": [{"frame": 0, "value": 1}]})";
    // Starts with a comma so that it can follow a broken track in the same array. If "good" is the
    // one track left, the loader dropped the bad entry and went on with the next.
    const std::string withGood = std::string(", ") + good;
    const std::vector<std::tuple<std::string, std::string, std::function<void(const TimelineData&)>>> cases = {
        {"not an object", "[1, 2]", nothing},
        {"fps as a string",
         R"({"fps": "fast", "animations": [{"name": "in", "start": 0, "end": 4}]})",
         [](const TimelineData& d) {
             EXPECT_EQ(d.fps, 30);
             EXPECT_EQ(d.animations.size(), 1u);
             // The length is derived when the document gives none that can be used: the last end
             // frame is 4, and counting from 0 that makes 5.
             EXPECT_EQ(d.frameCount, 5);  // as long as what it holds
         }},
        {"fps zero", R"({"fps": 0})", [](const TimelineData& d) { EXPECT_EQ(d.fps, 30); }},
        {"frames negative",
         R"({"frames": -4, "animations": [{"name": "in", "start": 0, "end": 4}]})",
         [](const TimelineData& d) { EXPECT_EQ(d.frameCount, 5); }},
        {"unknown field", R"({"speed": 2, "animations": [{"name": "in", "start": 0, "end": 4}]})",
         animations({"in"})},
        {"animations not an array",
         R"({"animations": {"name": "in"}, "tracks": [)" + std::string(good) + "]}", oneTrack},
        {"animation end before start",
         R"({"animations": [{"name": "back", "start": 9, "end": 3}, {"name": "in", "start": 0, "end": 4}]})",
         animations({"in"})},
        {"animation without a name",
         R"({"animations": [{"start": 0, "end": 3}, {"name": "in", "start": 0, "end": 4}]})",
         animations({"in"})},
        {"animation end as a string",
         R"({"animations": [{"name": "a", "start": 0, "end": "3"}, {"name": "in", "start": 0, "end": 4}]})",
         animations({"in"})},
        {"animation named twice",
         R"({"animations": [{"name": "in", "start": 0, "end": 3}, {"name": "in", "start": 5, "end": 9}]})",
         [](const TimelineData& d) {
             // The first of two animations with one name wins: an end of 3 comes from the first
             // entry, where the second has 9.
             ASSERT_EQ(d.animations.size(), 1u);
             EXPECT_EQ(d.animations[0].end, 3);
         }},
        {"tracks not an array", R"({"tracks": 3})", nothing},
        {"track not an object", R"({"tracks": ["x")" + withGood + "]}", oneTrack},
        {"unknown property",
         R"({"tracks": [{"node": "bad", "property": "colour", "keys": [{"frame": 0, "value": 1}]})" +
             withGood + "]}",
         oneTrack},
        {"track without property",
         R"({"tracks": [{"node": "bad", "keys": [{"frame": 0, "value": 1}]})" + withGood + "]}",
         oneTrack},
        {"track node not a string",
         R"({"tracks": [{"node": 5, "property": "opacity", "keys": [{"frame": 0, "value": 1}]})" +
             withGood + "]}",
         oneTrack},
        {"keys not an array",
         R"({"tracks": [{"node": "bad", "property": "opacity", "keys": {}})" + withGood + "]}",
         oneTrack},
        {"key without frame",
         R"({"tracks": [{"property": "rotation", "keys": [{"frame": 8, "value": 1}, {"value": 2}, {"frame": 2, "value": 3}]}]})",
         keyFrames({2, 8})},
        {"key frame as a string",
         R"({"tracks": [{"property": "rotation", "keys": [{"frame": "4", "value": 1}, {"frame": 2, "value": 3}]}]})",
         keyFrames({2})},
        {"key frame negative",
         R"({"tracks": [{"property": "rotation", "keys": [{"frame": -1, "value": 1}, {"frame": 2, "value": 3}]}]})",
         keyFrames({2})},
        {"key without value",
         R"({"tracks": [{"property": "rotation", "keys": [{"frame": 1}, {"frame": 2, "value": 3}]}]})",
         keyFrames({2})},
        {"position value not a pair",
         R"({"tracks": [{"property": "position", "keys": [{"frame": 1, "value": 5}, {"frame": 2, "value": [3, 4]}]}]})",
         keyFrames({2})},
        {"visible value a number",
         R"({"tracks": [{"property": "visible", "keys": [{"frame": 1, "value": 0}, {"frame": 2, "value": true}]}]})",
         keyFrames({2})},
        {"key not an object",
         R"({"tracks": [{"property": "rotation", "keys": [7, {"frame": 2, "value": 3}]}]})",
         keyFrames({2})},
        {"unknown interp",
         R"({"tracks": [{"property": "rotation", "keys": [{"frame": 0, "value": 0, "interp": "wobble"}, {"frame": 4, "value": 1}]}]})",
         [](const TimelineData& d) {
             ASSERT_EQ(d.tracks.size(), 1u);
             // An unknown interpolation does not cost the key. It stays in the track and falls
             // back to linear.
             EXPECT_EQ(d.tracks[0].keys[0].interpolation, Interpolation::linear);
         }},
    };
    for (const auto& [what, timeline, check] : cases) {
        SCOPED_TRACE(what);
        // The timeline text is set into an otherwise valid document, so the one log line must come
        // from the timeline part. The same file name is rewritten for each case, so each load has
        // to read the file again.
        write("case.csb", R"({"root": {"name": "r"}, "timeline": )" + timeline + "}");
        engine::trace().clear();
        const TimelineData d = loadTimelineData("case.csb");
        EXPECT_EQ(d.file, "case.csb");
        check(d);
        const std::vector<std::string> lines = logs();
        // Exactly one line per broken part: none would hide the mistake from whoever wrote the
        // document, and several would repeat it. On failure the first line, if there is one, is
        // printed.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
        EXPECT_NE(lines[0].find("case.csb"), std::string::npos) << lines[0];
    }
    // Whole-document failures, as loadLayout sees them.
    for (const char* text : {"", "{\"timeline\": {\"fps\": 30", "nonsense"}) {
        // An empty file, an object cut off in the middle and plain words all fail to parse as a
        // whole. Each gives empty data and one log line, even where the readable beginning already
        // holds an fps.
        SCOPED_TRACE(text);
        write("case.csb", text);
        engine::trace().clear();
        EXPECT_EQ(loadTimelineData("case.csb").frameCount, 0);
        EXPECT_EQ(logs().size(), 1u);
    }
}

}  // namespace
