// Particle documents: the JSON text of a ".plist" particle file read into a ParticleConfig. The
// format, with an example, is docs/particles.md.
//
//   auto text = engine::files().readText("particles/playHeart.plist");
//   std::optional<engine::ParticleConfig> config = engine::parseParticleConfig(*text, name);
//   if (config) ... config->emissionRate ...
// Failure: text that is not a JSON object gives std::nullopt and one log line naming the file. A
// field of the wrong type or out of range keeps its default and logs one line naming the file and
// the field; an unknown field is ignored with one log line. Never throws. Main thread only (it
// logs).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/content/particle_system.h"

namespace engine {

// The most particles one system may keep alive; a document asking for more is capped (logged).
inline constexpr int kMaxParticlesLimit = 10000;

// The largest magnitude a number in a particle document may have (keeps float arithmetic finite).
inline constexpr double kMaxParticleValue = 1e6;

// Reads a particle document; `file` names it in log lines. Nullopt when it is not a JSON object.
// `logged`, when given, is set to whether any line was logged (a config read cleanly may be kept).
std::optional<ParticleConfig> parseParticleConfig(std::string_view text, const std::string& file,
                                                  bool* logged = nullptr);

}  // namespace engine
