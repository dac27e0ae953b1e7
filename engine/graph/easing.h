// Easing: curves that reshape an action's progress t in [0, 1] (0 at the start, 1 at the end).
//
//   double eased = engine::easing::cubicOut(0.5);           // 0.875: fast start, gentle landing
//   node->run(easeCubicOut(moveTo(0.3f, {480, 320})));   // see actions.h
// Every curve maps 0 to 0 and 1 to 1; backInOut overshoots below 0 and above 1 on the way. Values
// of t outside [0, 1] are not clamped (the curve's formula goes on). Pure functions; any thread.
#pragma once

namespace engine::easing {

// A curve: progress in, eased progress out.
using Curve = double (*)(double);

// Straight: t itself.
constexpr double linear(double t) {
    return t;
}

// Slow start: t^3.
constexpr double cubicIn(double t) {
    return t * t * t;
}

// Slow end: the cubic start mirrored.
constexpr double cubicOut(double t) {
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Slow start and slow end, the halves meeting at (0.5, 0.5).
constexpr double cubicInOut(double t) {
    if (t < 0.5) return 4 * t * t * t;
    const double u = 2 - 2 * t;
    return 1 - u * u * u / 2;
}

// Backs off a little before leaving and overshoots a little before settling (about 10 % each way).
constexpr double backInOut(double t) {
    constexpr double s = 1.70158 * 1.525;  // the usual overshoot, widened for the two halves
    if (t < 0.5) {
        const double u = 2 * t;
        return u * u * ((s + 1) * u - s) / 2;
    }
    const double u = 2 * t - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}

}  // namespace engine::easing
