/*
 * Checks the easing curves against a table of expected values, then samples the in-out curves for
 * shape: both halves must meet and mirror at t = 0.5, and backInOut must leave the 0 to 1 range at
 * both ends.
 */
#include "engine/graph/easing.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace engine::easing;

// One t and the value expected of each curve there, e.g. cubicOut at 0.1 is 1 - 0.9^3 = 0.271.
struct Row {
    double t, linear, cubicIn, cubicOut, cubicInOut, backInOut;
};

// Worked out by hand from the textbook curves (back: overshoot 1.70158 * 1.525 = 2.5949095).
constexpr Row kTable[] = {
    {0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.1, 0.1, 0.001, 0.271, 0.004, -0.037518552},
    {0.2, 0.2, 0.008, 0.488, 0.032, -0.092555656},
    {0.25, 0.25, 0.015625, 0.578125, 0.0625, -0.09968184375},
    {0.5, 0.5, 0.125, 0.875, 0.5, 0.5},
    {0.75, 0.75, 0.421875, 0.984375, 0.9375, 1.09968184375},
    {0.9, 0.9, 0.729, 0.999, 0.996, 1.037518552},
    {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
};

TEST(Easing, CurvesMatchKnownValues) {
    for (const Row& r : kTable) {
        EXPECT_NEAR(linear(r.t), r.linear, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(cubicIn(r.t), r.cubicIn, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(cubicOut(r.t), r.cubicOut, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(cubicInOut(r.t), r.cubicInOut, 1e-12) << "t=" << r.t;
        EXPECT_NEAR(backInOut(r.t), r.backInOut, 1e-12) << "t=" << r.t;
    }
}

TEST(Easing, InOutCurvesAreContinuousAndPointSymmetricAtTheMiddle) {
    for (Curve c : {cubicInOut, backInOut}) {
        // The steeper curve, backInOut, has slope about 5.6 here, so this step moves it under
        // 1e-8; a jump between halves would fail.
        EXPECT_NEAR(c(0.5 - 1e-9), c(0.5), 1e-8);
        for (double t = 0; t <= 1.0; t += 0.05) EXPECT_NEAR(c(t) + c(1 - t), 1.0, 1e-12) << t;
    }
}

TEST(Easing, BackInOutDipsAndOvershootsByAboutTenPercent) {
    double lo = 0, hi = 1;
    for (int i = 0; i <= 1000; ++i) {
        const double v = backInOut(i / 1000.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The true minimum is about -0.10015, near t = 0.24.
    EXPECT_NEAR(lo, -0.1, 1e-3);
    EXPECT_NEAR(hi, 1.1, 1e-3);
}

}  // namespace
