// The window keeps the picture's shape: where the design area shows at odd window sizes, and that
// clicks and touches map back through the bars to the design point drawn under them.
#include "engine/core/letterbox.h"
#include "engine/system/engine.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/system/director.h"

namespace {

using namespace engine;

constexpr Size kDesign{960, 640};

TEST(Letterbox, BarsBesideOrAboveNeverStretched) {
    struct Case {
        Size window;
        Rect shown;
    };
    const Case cases[] = {
        {{960, 640}, {{0, 0}, {960, 640}}},                // the design's own shape: no bars
        {{1920, 1280}, {{0, 0}, {1920, 1280}}},            // scaled up
        {{1001, 517}, {{112.75f, 0}, {775.5f, 517}}},      // wide: bars left and right
        {{700, 900}, {{0, 216.6667f}, {700, 466.6667f}}},  // tall: bars above and below
        {{0, 500}, {}},                                    // minimised: nothing shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << " x " << c.window.height);
        const Rect r = letterbox(c.window, kDesign);
        EXPECT_NEAR(r.origin.x, c.shown.origin.x, 1e-3);
        EXPECT_NEAR(r.origin.y, c.shown.origin.y, 1e-3);
        EXPECT_NEAR(r.size.width, c.shown.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.shown.size.height, 1e-3);
        if (r.size.width > 0) {
            EXPECT_NEAR(r.size.width / r.size.height, 1.5, 1e-4);  // the shape is kept
        }
    }
}

TEST(Letterbox, WindowPointsMapThroughTheBarsToTheDesignPoint) {
    auto& director = engine::director();
    director.setView(std::make_unique<View>(View{.name = "test", .frameSize = {1001, 517}}));
    struct Case {
        Vec2 window;
        Vec2 design;
    };
    // Wide window: the picture spans x 112.75 .. 888.25, scale 517 / 640.
    const float s = 517.0f / 640;
    const Case wide[] = {
        {{112.75f, 517}, {0, 0}},                          // bottom-left corner of the picture
        {{888.25f, 0}, {960, 640}},                        // top-right corner
        {{500.5f, 258.5f}, {480, 320}},                    // the middle
        {{112.75f + 50 * s, 517 - 70 * s}, {50, 70}},      // the title screen's sound button
        {{20, 100}, {(20 - 112.75f) / s, 640 - 100 / s}},  // in the left bar: outside the design
    };
    for (const Case& c : wide) {
        const Vec2 p = director.frameToDesign(c.window);
        EXPECT_NEAR(p.x, c.design.x, 1e-2) << c.window.x << "," << c.window.y;
        EXPECT_NEAR(p.y, c.design.y, 1e-2) << c.window.x << "," << c.window.y;
    }
    EXPECT_LT(director.frameToDesign({20, 100}).x, 0);

    // Tall window: bars above and below, scale 700 / 960.
    director.view()->frameSize = {700, 900};
    const float t = 700.0f / 960;
    const float top = (900 - 640 * t) / 2;
    const Vec2 mid = director.frameToDesign({350, 450});
    EXPECT_NEAR(mid.x, 480, 1e-2);
    EXPECT_NEAR(mid.y, 320, 1e-2);
    const Vec2 corner = director.frameToDesign({0, top});
    EXPECT_NEAR(corner.x, 0, 1e-2);
    EXPECT_NEAR(corner.y, 640, 1e-2);
    EXPECT_GT(director.frameToDesign({350, 10}).y, 640);  // the top bar
}

}  // namespace
