// libFuzzer target for particle documents (make fuzz-particles): the document read, then a system
// made from it run for a few seconds of frames, where a value the reader let through would turn
// into a non-finite position or an endless allocation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/content/particle_config.h"
#include "engine/content/particle_system.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzfiles::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<engine::ParticleConfig> config = engine::parseParticleConfig(text, "fuzz.plist");
    if (!config) return 0;
    if (config->maxParticles > engine::kMaxParticlesLimit) std::abort();
    engine::ParticleSystem system("fuzz.plist", *config, nullptr, true);
    for (int frame = 0; frame < 60; ++frame) system.advance(1.0 / 30);
    if (system.particleCount() > static_cast<std::size_t>(engine::kMaxParticlesLimit)) std::abort();
    for (const engine::Vec2& p : system.particlePositions())
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    return 0;
}
