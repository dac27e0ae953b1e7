// Random: the one source of every random choice in the game and the engine, seeded once per run
// (the runner's --seed; headless default 1), so the same script gives the same trace.
//
//   engine::Random::seed(7);
//   int k = engine::Random::uniformInt(0, 3);   float f = engine::Random::uniform01();
// The generator is a service of the engine that is alive (the engine object builds it first,
// seeded with 1), so a fresh engine draws the same numbers as a new process would; a test whose
// outcome depends on the draws seeds it itself. Main thread only.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/service.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : generator_(seed) {}

    static void seed(std::uint32_t seed) { current().generator_ = std::mt19937(seed); }
    // An integer in [lo, hi], both included.
    static int uniformInt(int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(current().generator_);
    }
    // A float in [0, 1).
    static float uniform01() {
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(current().generator_);
    }
    // A float in [-1, 1): the variances of particle systems.
    static float symmetric() { return uniform01() * 2.0f - 1.0f; }

private:
    static Random& current() { return ServiceSlot<Random>::get(); }

    std::mt19937 generator_;
};

}  // namespace engine
