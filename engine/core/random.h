// Random: the one source of every random choice in the game and the engine, seeded once per run
// (the runner's --seed; headless default 1), so the same script gives the same trace.
//
//   engine::Random::seed(7);
//   int k = engine::Random::uniformInt(0, 3);   float f = engine::Random::uniform01();
// Main thread only.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void seed(std::uint32_t seed) { engine() = std::mt19937(seed); }
    // An integer in [lo, hi], both included.
    static int uniformInt(int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(engine());
    }
    // A float in [0, 1).
    static float uniform01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine()); }
    // A float in [-1, 1): the variances of particle systems.
    static float symmetric() { return uniform01() * 2.0f - 1.0f; }

private:
    static std::mt19937& engine() {
        static std::mt19937 generator(1);
        return generator;
    }
};

}  // namespace engine
