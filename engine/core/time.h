// Time: the one type for seconds, the one test of "a duration is reached", and frames.
//
//   engine::Seconds fade = 0.5;
//   if (engine::reached(elapsed, fade)) finish();       // within rounding of the frame steps
//   const long n = engine::framesToCover(2.0, engine::kFrameStep);   // 60
//
// Durations come from game code as floats (0.2f is 0.2000000030) and elapsed time adds up frame
// steps of 1/30 s, so a chain of exact seconds may land a hair short of its end. reached() allows a
// millionth of the duration (of a second at least), far below a frame and far above that rounding;
// every duration in the engine is checked with it. Pure functions; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Seconds, everywhere in the engine: durations, clocks, frame steps.
using Seconds = double;

// The headless clock's step, and the game's frame interval on the device.
inline constexpr Seconds kFrameStep = 1.0 / 30;

// The rounding allowed when `total` (seconds or frames) is compared with what added up to it.
constexpr double roundingSlack(double total) {
    return 1e-9 + 1e-6 * std::max(1.0, total);
}

// True once `done` (seconds elapsed, frames played) has reached `total`.
constexpr bool reached(double done, double total) {
    return done >= total - roundingSlack(total);
}

// The whole frames of `step` seconds that it takes to cover `span` seconds (rounded up, so that a
// wait of 0.5 s runs 15 frames of 1/30 s, not 16).
inline long framesToCover(Seconds span, Seconds step = kFrameStep) {
    if (span <= 0 || step <= 0) return 0;
    return static_cast<long>(std::ceil(span / step - roundingSlack(span / step)));
}

}  // namespace engine
