/*
 * Checks how a progress bar turns its percentage into draw calls and how a timed action moves that
 * percentage. For drawing, the bar is handed a renderer that stores the arguments of each
 * drawImage call, and the tests compare the stored rectangles. The action list, the trace and the
 * log's quiet flag are shared by the whole process, so the fixture sets them up before a test and
 * resets them after it. Time passes only when a test calls update on the actions.
 */
#include "engine//graph/progress_bar.h"
#include "engine/system/engine.h"
#include "tests/support/draw_only_renderer.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graph/action.h"
#include "engine/graph/actions.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using namespace engine;

// A 200 x 30 PNG; an absolute name is found as it is.
const std::string kBar = std::string(MINIMART_TEST_DATA) + "/progress/bar.png";

// Records what a node asks to draw.
class RecordingRenderer : public testsupport::DrawOnlyRenderer {
public:
    // The texture is a borrowed pointer, compared by address only, so the bar must still hold its
    // texture when a call is checked.
    struct Call {
        const Texture* texture;
        Rect src, dest;
        float opacity;
    };
    void drawImage(const Texture& texture, const Rect& src, const Rect& dest, const Affine&,
                   float opacity, BlendMode) override {
        calls.push_back({&texture, src, dest, opacity});
    }
    void drawQuads(const Texture&, std::span<const Quad>, const Affine&, BlendMode) override {}
    std::vector<Call> calls;
};

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        // Log lines are read back from this in-memory trace, so it has to be open before a test
        // creates its bar.
        engine::trace().openMemory();
        engine::actions().clear();
    }
    // Runs once the test body's nodes are gone; clearing the list keeps leftover actions from
    // reaching the next test.
    void TearDown() override {
        engine::actions().clear();
        engine::trace().close();
        setLogQuiet(false);
    }
    // The draw calls the bar makes at its current fill.
    static std::vector<RecordingRenderer::Call> drawn(const ProgressBar& bar) {
        RecordingRenderer r;
        bar.draw(r, Affine{}, 0.75f);
        return r.calls;
    }
};

TEST_F(ProgressBarTest, FillsTheLeftPartOfTheImageOnly) {
    auto bar = std::make_unique<ProgressBar>(kBar);
    ASSERT_TRUE(bar->texture());
    EXPECT_EQ(bar->contentSize(), (Size{200, 30}));
    EXPECT_EQ(bar->percentage(), 0);
    EXPECT_TRUE(drawn(*bar).empty());  // empty bar: nothing to draw

    // The widths come to 50, 125 and 200, all exact in a float, so the rectangles can be compared
    // for equality.
    for (float percent : {25.0f, 62.5f, 100.0f}) {
        bar->setPercentage(percent);
        const auto calls = drawn(*bar);
        ASSERT_EQ(calls.size(), 1u) << percent;
        const float w = 200 * percent / 100;
        EXPECT_EQ(calls[0].texture, bar->texture().get());
        EXPECT_EQ(calls[0].src, (Rect{{0, 0}, {w, 30}})) << percent;
        EXPECT_EQ(calls[0].dest, (Rect{{0, 0}, {w, 30}})) << percent;
        EXPECT_EQ(calls[0].opacity, 0.75f);
    }

    // A content rectangle larger than the image: source in image pixels, destination in content
    // units, both the same share of their width and full height.
    bar->setContentSize({400, 60});
    // A quarter of the image's 200 pixels is 50, while a quarter of the 400 units of content is
    // 100.
    bar->setPercentage(25);
    const auto calls = drawn(*bar);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].src, (Rect{{0, 0}, {50, 30}}));
    EXPECT_EQ(calls[0].dest, (Rect{{0, 0}, {100, 60}}));
}

TEST_F(ProgressBarTest, PercentageIsClampedToTheBar) {
    const std::pair<float, float> cases[] = {
        {-5, 0},
        {0, 0},
        {42.5f, 42.5f},
        {100, 100},
        {150, 100},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 100},
    };
    auto bar = std::make_unique<ProgressBar>(kBar);
    // One bar serves all the cases, so NaN arrives while it stands at 100: the expected 0 shows
    // that NaN empties the bar and does not leave the old value.
    for (const auto& [in, out] : cases) {
        bar->setPercentage(in);
        EXPECT_EQ(bar->percentage(), out) << in;
    }
}

TEST_F(ProgressBarTest, MissingImageGivesAnEmptyBarAndOneLogLine) {
    auto bar = std::make_unique<ProgressBar>("no/such/bar.png");
    EXPECT_FALSE(bar->texture());
    EXPECT_EQ(bar->contentSize(), (Size{0, 0}));
    // The percentage is kept even without a texture; only the drawing is skipped, and neither step
    // adds a second log line.
    bar->setPercentage(50);
    EXPECT_EQ(bar->percentage(), 50);
    EXPECT_TRUE(drawn(*bar).empty());
    const auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("no/such/bar.png"), std::string::npos);
}

TEST_F(ProgressBarTest, ProgressToFillsFromTheCurrentPercentage) {
    auto bar = std::make_unique<ProgressBar>(kBar);
    bar->onEnter();
    bar->setPercentage(20);
    bar->run(progressTo(1, 70));
    // Half of the way from 20 to 70 is 20 + 50 * 0.5 = 45.
    engine::actions().update(0.5);
    EXPECT_FLOAT_EQ(bar->percentage(), 45);
    engine::actions().update(0.5);
    EXPECT_EQ(bar->percentage(), 70);
    // Emptying works the same way, and an easing reshapes it.
    bar->run(easeCubicIn(progressTo(1, 10)));
    // Cubic easing turns half the time into 0.5 cubed = 0.125 of the way, so the bar has dropped
    // by 7.5, to 62.5.
    engine::actions().update(0.5);
    EXPECT_FLOAT_EQ(bar->percentage(), 70 - 60 * 0.125f);
    engine::actions().update(0.5);
    EXPECT_EQ(bar->percentage(), 10);
}

TEST_F(ProgressBarTest, ProgressToOnAnotherKindOfNodeLogsAndDoesNothing) {
    auto node = std::make_unique<Node>();
    node->setName("notABar");
    node->onEnter();
    int after = 0;
    node->run(sequence(progressTo(0.5, 100), call([&] { ++after; })));
    // One step longer than the 0.5 of progressTo, so the sequence must reach the call within this
    // same update.
    engine::actions().update(1.0);
    EXPECT_EQ(after, 1);  // the sequence goes on
    const auto logs = engine::trace().events("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("notABar"), std::string::npos);
}

}  // namespace
